// plugins/ampsample/mes_cond_set_dlg.h
#pragma once
#include <array>
#include <vector>

#include "platform/string.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_libs/measurement/mes_sampling_info.h"

namespace framework {
class CAdjustInfoAry;
}

namespace ampsample {

constexpr UINT IDD_CONDITIONS = 7000;
constexpr UINT IDC_CH_CHECK_FIRST = 7049;  // CH1 to CH8: 7049 to 7056
constexpr UINT IDC_CH_SIGNAL_FIRST = 7248; // CH1 to CH8: 7248 to 7255
constexpr UINT kAxisComboIds[measure::kMaxChannels] = {1011, 1012, 1013, 7260, 1015, 1017, 1018, 1019};
constexpr UINT IDC_START_CYCLE = 7012, IDC_START_MANUAL = 7014, IDC_START_COMMON = 7016, IDC_START_DEVICE = 7018;
constexpr UINT IDC_END_CYCLE = 7013, IDC_END_MANUAL = 7015, IDC_END_COMMON = 7017, IDC_END_DEVICE = 7019;
constexpr UINT IDC_COMMON_NO = 7028;
constexpr UINT IDC_PLC_DEVICE = 7029;
constexpr UINT IDC_CYCLE = 7023;
constexpr UINT IDC_TIME_CHOSEN = 1016;
constexpr UINT IDC_SAMPLING_TIME = 7031;
constexpr UINT IDC_BUFFER_USAGE = 7034;
constexpr UINT IDC_ONE_SHOT = 7257;
constexpr UINT IDC_RING_BUFFER = 7258;
constexpr UINT IDC_CLEAR_ALL = 1010;
constexpr UINT IDC_DRAW_SETTINGS = 1009;

// The time-series conditions: up to eight channels (an axis and a signal
// each), the start and end triggers, the sampling cycle, the sampling time
// or the longest the buffer holds, one-shot or ring-buffer recording.
// Whenever the set of recorded waves changes, the host's draw settings of
// the time graph are rebuilt for it. OK checks the entries against the NC
// and writes them into the sheet's sampling conditions.
class CMesCondSetDlg : public CDialogLogic {
public:
    explicit CMesCondSetDlg(CDialogLogic* pParentWnd = nullptr);
    ~CMesCondSetDlg() override;

    // 0 when the table or the conditions are missing.
    int Init(framework::CAdjustInfoAry* axes, measure::CMesSamplingInfo* conditions, int inch);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClicked(UINT id) override;
    void OnSelChange(UINT id) override;

    // The data code and conversion number of a signal name (string id).
    static int DataCodeOf(UINT nameId);
    static int ConversionOf(int code, UINT nameId, bool rotary, bool inch);

private:
    struct Channel {
        std::vector<UINT> signals;  // string id per entry after the empty one
    };
    void FillAxisCombo(int c, int axis);
    void FillSignalCombo(int c, int keepIndex);
    void FillSamplingTimes(int select);
    void UpdateBufferUsage();
    void RefreshChannels();
    void UpdateHostWaves();
    void CheckTrigger(const UINT (&row)[4], UINT checked);
    void OnTrigger(UINT id);
    void SetCycleStartDevice();
    int CheckedCount() const;
    int AxisOf(int c) const;
    bool IsRotary(int axis) const;
    UINT SignalOf(int c) const;
    int StartChoice() const;
    int EndChoice() const;
    void SetAxisReset();
    bool Accepted();
    void WriteBack();

    framework::CAdjustInfoAry* m_pAxes = nullptr;
    measure::CMesSamplingInfo* m_pConditions = nullptr;
    int m_iInch = 0;
    int m_iAxisMap[32];
    int m_iMaxTimeIndex = 1279;
    // The sampling-time entry chosen last, kept while no channel is on.
    int m_iSelectedTime = -1;
    int m_iBaseCode = -1;
    bool m_bControlSignals = false;
    std::array<Channel, measure::kMaxChannels> m_Channels{};
    CString m_sInitialCycle, m_sInitialTime;
    int m_iInitialForm = measure::kFormOneShot;
};

}  // namespace ampsample
