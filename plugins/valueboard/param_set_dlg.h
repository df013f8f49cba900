// plugins/valueboard/param_set_dlg.h
#pragma once
#include <functional>

#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/servo_param.h"
#include "plugin_libs/servo_info/servo_info.h"

namespace valueboard {

constexpr UINT IDD_PARAM_SET = 158;
constexpr UINT IDC_FILE_NAME = 1001;
constexpr UINT IDC_PARAM_GRID = 1004;
constexpr UINT IDC_NOTE = 1006;
constexpr UINT IDC_DESCRIPTION = 1050;
constexpr UINT ID_CLOSE = 10000;
constexpr UINT ID_READ_FROM_NC = 10004;
constexpr UINT ID_WRITE_TO_NC = 10005;
constexpr UINT ID_STANDARD_PARAMS = 10006;
constexpr UINT ID_PRINTER_SETUP = 10007;
constexpr UINT ID_RECENT_FILES = 10008;
constexpr UINT ID_FILE_SAVE_AS = 10009;

// The file name shown when the grid came from the NC.
inline constexpr const char* kFromNc = "NC";

// The servo parameters of every axis in a grid (a row per parameter, a
// column per axis): edited with checks, read from and written to the NC,
// opened from and saved to CSV files.
class CParamSetDlg : public CDialogLogic {
public:
    // Asks for a file name in place of the file dialog: open or save, the
    // name proposed; false when the user cancels.
    using FilePrompt = std::function<bool(bool open, CString& path)>;

    explicit CParamSetDlg(CDialogLogic* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;
    void OnCancel() override;
    BOOL OnGridEndEdit(UINT id, int row, int column) override;
    void OnGridSelChanged(UINT id) override;

    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnReadFromNc();
    void OnWriteToNc();

    static int WriteCsvFile(const char* path, const servoinfo::CServoInfoAry& axes,
                            const framework::CServoParamAry& params);
    // why, when given, receives what made the file unreadable where it can
    // be said (a file cut short, a cell that is no value).
    static int ReadCsvFile(const char* path, servoinfo::CServoInfoAry& axes, framework::CServoParamAry& params,
                           CString* why = nullptr);
    // The attribute of a parameter the NC gives no limits for; 0 when unknown.
    static int DefaultAttribute(const char* name);

    void SetFilePrompt(FilePrompt prompt) { m_prompt = std::move(prompt); }
    const CString& GetFileName() const { return m_strFileName; }
    bool IsChanged() const { return m_bChanged; }
    const servoinfo::CServoInfoAry& GetAxes() const { return m_axes; }
    const framework::CServoParamAry& GetParams() const { return m_params; }

private:
    void FillGrid(const servoinfo::CServoInfoAry& axes, const framework::CServoParamAry& params);
    // The grid's values into a copy of the shown parameters.
    void ReadGrid(framework::CServoParamAry& params) const;
    bool GridEmpty() const;
    void SetFileName(const CString& name);
    bool SaveTo(const CString& path);
    // The file dialog (or the prompt set in its place); false when cancelled.
    bool AskFileName(bool open, CString& path);
    // The NC's servo parameter names (without the gaps it never shows) and
    // their values on every axis; false when a read fails.
    static bool LoadNcParams(framework::CServoParamAry& params);
    // After a CSV read: the NC's axes, the parameters it knows with its numbers.
    static bool TakeAxesFromNc(servoinfo::CServoInfoAry& axes, framework::CServoParamAry& params);
    // Missing axes of a CSV read with "Yes" get the NC's current values.
    static bool PadWithNcValues(framework::CServoParamAry& params, int axisCount);
    // The first cell to be written (its value differs from the NC's) whose
    // value fails its check; false when all pass.
    static bool FindRefusedCell(const framework::CServoParamAry& params, const framework::CServoParamAry& nc,
                                int& row, int& column);
    // A grid cell as the user finds it: number, abbreviation, axis, text.
    CString CellName(int row, int column) const;
    bool CheckNcTuningFunction();

    CString m_strFileName;
    bool m_bChanged = false;
    servoinfo::CServoInfoAry m_axes;
    framework::CServoParamAry m_params;
    FilePrompt m_prompt;
};

}  // namespace valueboard
