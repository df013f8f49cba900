// host/shell/dialogs/axis_range_dlg.h
#pragma once
#include "graph/graph_info.h"
#include "host/model/export.h"
#include "platform/string.h"
#include "platform/uikit/dialog_logic.h"

class CKVTDoc;

// The axis ranges of one graph region of the XY mode, edited on a copy of the
// region: X and Y for standard and semi-logarithmic graphs, scale, centre and
// protrusion angle for the true circle, Z and the camera for 3-D, with
// automatic scaling. Refused input is put back silently.
class AXIOTUNE_API CAxisRangeDlg : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 154;
    static constexpr UINT kTitle = 1076;
    static constexpr UINT kAutoCenter = 1058;
    static constexpr UINT kFftFixed = 1104;
    static constexpr UINT kAutoScale = 1105;
    static constexpr UINT kRadiusCorrection = 1069;
    static constexpr UINT kXMax = 1025;
    static constexpr UINT kXMin = 1026;
    static constexpr UINT kYMax = 1056;
    static constexpr UINT kYMin = 1057;
    static constexpr UINT kZMax = 1027;
    static constexpr UINT kZMin = 1028;
    static constexpr UINT kCameraX = 1072;
    static constexpr UINT kCameraY = 1073;
    static constexpr UINT kCameraZ = 1074;
    static constexpr UINT kCenterX = 1059;
    static constexpr UINT kCenterY = 1060;
    static constexpr UINT kMagnification = 1063;
    static constexpr UINT kAngle = 1066;
    static constexpr UINT kRange = 1077;
    static constexpr UINT kApply = 1003;
    static constexpr UINT kReset = 1055;

    explicit CAxisRangeDlg(CDialogLogic* parent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClicked(UINT id) override;
    void OnKillFocus(UINT id) override;

    CKVTDoc* m_pDoc = nullptr;  // set by the caller
    CGraphInfo m_GraphInfo;     // the edited region, set by the caller
    CString m_strTitle;
    int m_bAutoCenter = 0;
    int m_bFftFixed = 1;
    int m_bAutoScale = 1;
    int m_bRadiusCorrection = 1;
    double m_dXMax = 0.0;
    double m_dXMin = 0.0;
    double m_dYMax = 0.0;
    double m_dYMin = 0.0;
    double m_dZMax = 0.0;
    double m_dZMin = 0.0;
    double m_dCameraX = 0.0;
    double m_dCameraY = 0.0;
    double m_dCameraZ = 0.0;
    double m_dCenterX = 0.0;
    double m_dCenterY = 0.0;
    double m_dMagnification = 0.0;
    double m_dAngle = 30.0;
    double m_dRange = 0.001;
    // The last accepted values, which refused input falls back to.
    double m_dOkXMax = 0.0;
    double m_dOkXMin = 0.0;
    double m_dOkYMax = 0.0;
    double m_dOkYMin = 0.0;
    double m_dOkAngle = 30.0;
    double m_dOkRange = 0.001;

private:
    int Type() const { return m_GraphInfo.m_iGraphType; }
    // Fills the fields from the region (on opening and on reset).
    void LoadFromGraph();
    void StoreToGraph();
    void CheckField(UINT id);
    void AutoScale();
    void EnableAxisControls();

    bool m_bChecking = false;  // a field check is running (its own boxes move the focus)
};
