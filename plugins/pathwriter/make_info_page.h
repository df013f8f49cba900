// plugins/pathwriter/make_info_page.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"
#include "platform/types.h"
#include "plugin_framework/wizard_base_page.h"

namespace pathwriter {

constexpr UINT IDD_MAKE_INFO = 147;
constexpr UINT IDC_MACHINE_GROUP = 1044;
constexpr UINT IDC_MACHINE_COMBO = 1034;
constexpr UINT IDC_GCODE_GROUP = 1041;
constexpr UINT IDC_AXIS_LIST = 1037;
constexpr UINT IDC_AXIS_ADD = 1038;
constexpr UINT IDC_AXIS_DELETE = 1039;
// The G-code system radios in index order (systems 2 to 7): the system is
// the index plus the offset.
constexpr int kGcodeSystemOffset = 2;
constexpr UINT kGcodeRadios[6] = {1009, 1012, 1021, 1010, 1013, 1022};

// The machine the programs are written for: machine type, G-code system and
// the axes (read from the NC, extended by hand) with their incremental-move
// names and the planes of each part system.
class CMakeInfoPage : public framework::CWizardBasePage {
public:
    CMakeInfoPage();
    ~CMakeInfoPage() override;

    BOOL OnSetActive() override;
    void OnSelChange(UINT id) override;
    void OnClicked(UINT id) override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The NC's axes as "$<part system>-<axis letter>"; the read flag.
    int ReadAxisList();
    // One incremental-move name per axis-list entry, "999" for none.
    void ReadIncrementalNames();
    // The IJ, JK and KI planes of every part system that is on and whose
    // base axes differ and are in the axis list; 0 when the NC gives no answer.
    int BuildPlanes();
    // 0, or (after the message) the failure of the synchronised-axis query or
    // -1 for a synchronised axis in the list.
    int CheckSynchronisedAxes();

    int m_nMachineType = 0;
    int m_nGcodeIndex = 0;
    CStringArray m_axisList;
    CStringArray m_incrementalNames;
    int m_nAxisListRead = 0;
    CStringArray m_planeList;
    CStringArray m_planeAxes;  // two per plane
    int m_nStoredMachineType = -1;
    int m_nStoredGcodeIndex = -1;

private:
    bool IsNewProject() const { return m_nStoredMachineType < 0 || m_nStoredGcodeIndex < 0; }
    void FillAxisListBox(int select);
    void EnableMachineControls(BOOL enable);
    void EnableGcodeControls(BOOL enable);
    void UpdateNext();
    void AddAxis();
    void DeleteAxis();
};

}  // namespace pathwriter
