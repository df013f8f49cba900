// host/shell/dialogs/axis_range_dlg.cpp
#include "host/shell/dialogs/axis_range_dlg.h"

#include <cmath>

#include "host/shell/dialogs/dialog_support.h"

using dialogs::cp932;
using dialogs::cut6;
using platform::uikit::Kind;
using platform::uikit::kStyleHidden;

namespace {

// Edits the axis settings of one graph region on the copy m_GraphInfo. LoadFromGraph brings the
// region into the member fields, UpdateData moves them to and from the controls, and StoreToGraph
// writes them back into the copy. A field that loses the focus goes through CheckField, which puts
// refused input back and adjusts the fields that depend on it. Apply also hands the copy to the
// document, while OK stores into it and closes. The graph type decides which controls show and
// which rules hold, and automatic scaling locks the axis controls.
constexpr double kMicro = 1000000.0;
constexpr double kRangeLowest = 0.001;
constexpr double kRangeHighest = 1000000.0;
constexpr double kAngleHighest = 45.0;
// Ticks of 16/9 ms in one second: the highest frequency an FFT cycle can show.
constexpr double kFftTicksPerSecond = 562.5;

// These are the controls that automatic scaling locks: the X and Y limits and, for the circle, the
// automatic centre, the range and the centre. The Z limits, the camera and the angle are not among
// them and stay editable.
constexpr UINT kAxisControls[] = {1025, 1026, 1056, 1057, 1058, 1077, 1059, 1060};
constexpr UINT k3DControls[] = {1072, 1073, 1074, 1075, 1027, 1028, 1070, 1071, 1078};
// LoadFromGraph shows or hides this table and the 3-D and XY tables by graph type. The three share
// no id, so the order in which they are applied does not matter.
constexpr UINT kCircleControls[] = {1069, 1065, 1066, 1058, 1067, 1077, 1059, 1060, 1061, 1062};
constexpr UINT kXYControls[] = {1106, 1107, 1108, 1109, 1025, 1026, 1056, 1057};

// Both ends count as valid, so 0 and 45 are accepted. A NaN fails the comparisons and is refused.
bool angle_ok(double angle) { return angle >= 0.0 && angle <= kAngleHighest; }
// The limits are in the unit of the edit field, um/div, not in the unit the region stores.
bool range_ok(double range) { return range >= kRangeLowest && range <= kRangeHighest; }

}  // namespace

CAxisRangeDlg::CAxisRangeDlg(CDialogLogic* parent) : CDialogLogic(kTemplate, parent) {
    SetWindowText(CString(u8"軸設定"));
    // The magnification and its label start hidden, and none of the control tables shows them
    // again. The field is still exchanged and is kept in step with the range.
    AddControls({
        {kTitle, Kind::Label, "", 0, 0, 4},
        {kAutoScale, Kind::Check, u8"ｵｰﾄｽｹｰﾙ", 1, 0, 2},
        {kFftFixed, Kind::Check, u8"FFT周期編集不可", 1, 2, 2, kStyleHidden},
        {1106, Kind::Label, u8"ｘ軸最大値", 2, 0},
        {kXMax, Kind::Edit, "", 2, 1},
        {1107, Kind::Label, u8"ｘ軸最小値", 2, 2},
        {kXMin, Kind::Edit, "", 2, 3},
        {1108, Kind::Label, u8"ｙ軸最大値", 3, 0},
        {kYMax, Kind::Edit, "", 3, 1},
        {1109, Kind::Label, u8"ｙ軸最小値", 3, 2},
        {kYMin, Kind::Edit, "", 3, 3},
        {1070, Kind::Label, u8"ｚ軸最大値", 4, 0},
        {kZMax, Kind::Edit, "", 4, 1},
        {1071, Kind::Label, u8"ｚ軸最小値", 4, 2},
        {kZMin, Kind::Edit, "", 4, 3},
        {1075, Kind::Label, u8"ｶﾒﾗ位置", 5, 0},
        {1078, Kind::Label, "x / y / z", 5, 1},
        {kCameraX, Kind::Edit, "", 6, 1},
        {kCameraY, Kind::Edit, "", 6, 2},
        {kCameraZ, Kind::Edit, "", 6, 3},
        {kRadiusCorrection, Kind::Check, u8"実測値半径補正", 7, 0, 2},
        {1065, Kind::Label, u8"突起測定角度", 8, 0},
        {kAngle, Kind::Edit, "", 8, 1},
        {kAutoCenter, Kind::Check, u8"中心座標を自動設定する", 9, 0, 2},
        {1067, Kind::Label, u8"ﾚﾝｼﾞ[um/div]", 10, 0},
        {kRange, Kind::Edit, "", 10, 1},
        {1061, Kind::Label, u8"中心ｘ座標", 11, 0},
        {kCenterX, Kind::Edit, "", 11, 1},
        {1062, Kind::Label, u8"中心ｙ座標", 12, 0},
        {kCenterY, Kind::Edit, "", 12, 1},
        {1064, Kind::Label, u8"誤差拡大率", 13, 0, 1, kStyleHidden},
        {kMagnification, Kind::Edit, "", 13, 1, 1, kStyleHidden},
        {IDOK, Kind::Button, "OK", 14, 0, 1, platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 14, 3},
        {kApply, Kind::Button, u8"適用", 15, 0},
        {kReset, Kind::Button, u8"ﾘｾｯﾄ", 15, 3},
    });
}

// UpdateData runs this in both directions, for hidden controls too. A field left out of the table
// would neither show its member nor read the user's input.
void CAxisRangeDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, kAutoCenter, m_bAutoCenter);
    DDX_Check(pDX, kFftFixed, m_bFftFixed);
    DDX_Check(pDX, kAutoScale, m_bAutoScale);
    DDX_Check(pDX, kRadiusCorrection, m_bRadiusCorrection);
    const struct {
        UINT id;
        double* value;
    } fields[] = {
        {kXMax, &m_dXMax},       {kXMin, &m_dXMin},       {kYMax, &m_dYMax},       {kYMin, &m_dYMin},
        {kZMax, &m_dZMax},       {kZMin, &m_dZMin},       {kCameraX, &m_dCameraX}, {kCameraY, &m_dCameraY},
        {kCameraZ, &m_dCameraZ}, {kCenterX, &m_dCenterX}, {kCenterY, &m_dCenterY},
        {kMagnification, &m_dMagnification},              {kAngle, &m_dAngle},     {kRange, &m_dRange},
    };
    for (const auto& field : fields) dialogs::exchange_number(pDX, field.id, *field.value);
}

BOOL CAxisRangeDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    LoadFromGraph();
    if (m_GraphInfo.m_GraphData.IsPlot() == 0) {
        m_strTitle = dialogs::text(61466);
    } else {
        m_strTitle = m_GraphInfo.m_Title.GetText();
        if (m_strTitle.IsEmpty()) {
            // An untitled region is named by its number counted from one, so region 0 gets the
            // number 1.
            m_strTitle.Format("%s%d", dialogs::text(61467).GetString(), m_GraphInfo.GetRgnNo() + 1);
        }
    }
    SetDlgItemText(kTitle, m_strTitle);
    return TRUE;
}

void CAxisRangeDlg::LoadFromGraph() {
    const CGraphInfo& g = m_GraphInfo;
    if (g.m_GraphData.IsPlot() == 0) {
        // Without a plot there is nothing to scale: the axis controls are locked, X and Y show
        // zero, and the other fields keep the values they held.
        for (UINT id : kAxisControls) EnableControl(id, FALSE);
        m_dXMax = m_dXMin = m_dYMax = m_dYMin = 0.0;
        UpdateData(FALSE);
        return;
    }
    m_bAutoScale = g.m_bAutoScale;
    m_bFftFixed = g.m_bDisableFftFrq;
    m_bRadiusCorrection = g.m_stCircleData.m_bRadiusCompensation;
    m_dXMax = cut6(g.m_AxisX.GetMaxValue());
    m_dXMin = cut6(g.m_AxisX.GetMinValue());
    m_dYMax = cut6(g.m_AxisY.GetMaxValue());
    m_dYMin = cut6(g.m_AxisY.GetMinValue());
    m_dZMax = cut6(g.m_AxisZ.GetMaxValue());
    m_dZMin = cut6(g.m_AxisZ.GetMinValue());
    // The loaded limits count as accepted, so OnOK has a valid pair to return to even if no field
    // has been checked yet.
    m_dOkXMax = m_dXMax;
    m_dOkXMin = m_dXMin;
    m_dOkYMax = m_dYMax;
    m_dOkYMin = m_dYMin;
    for (UINT id : kAxisControls) EnableControl(id, m_bAutoScale == 0);
    const bool circle = Type() == graph::kGraphCircle;
    const bool threeD = Type() == graph::kGraph3D;
    for (UINT id : k3DControls) ShowControl(id, threeD);
    for (UINT id : kCircleControls) ShowControl(id, circle);
    for (UINT id : kXYControls) ShowControl(id, !circle);
    if (threeD) {
        m_dCameraX = cut6(g.m_CameraPos.x);
        m_dCameraY = cut6(g.m_CameraPos.y);
        m_dCameraZ = cut6(g.m_CameraPos.z);
    }
    if (circle) {
        const tagCIRCLE_ES& c = g.m_stCircleData;
        m_bAutoCenter = c.m_bAutoCenterPos;
        m_dCenterX = cut6(c.m_ptCenterPos.x);
        m_dCenterY = cut6(c.m_ptCenterPos.y);
        m_dMagnification = cut6(c.m_dMagVal);
        // The region's scale is a million times smaller than the value shown: a stored 0.00001
        // appears as 10. StoreToGraph divides by the same factor.
        m_dRange = c.m_dCircleScale * kMicro;
        m_dAngle = cut6(c.m_dWindowAngle);
        m_dOkRange = m_dRange;
        m_dOkAngle = m_dAngle;
        // The loop above went by automatic scaling alone. Now that m_bAutoCenter is loaded, the
        // centre fields have to follow it as well.
        EnableAxisControls();
    }
    UpdateData(FALSE);
}

void CAxisRangeDlg::EnableAxisControls() {
    for (UINT id : kAxisControls) EnableControl(id, m_bAutoScale == 0);
    // The centre can be typed only with both automatics off. This must come after the loop, which
    // has just set the same two fields by automatic scaling alone: with scaling off and centring
    // on, the range is editable but the centre is not.
    const bool centreFree = m_bAutoCenter == 0 && m_bAutoScale == 0;
    EnableControl(kCenterX, centreFree);
    EnableControl(kCenterY, centreFree);
}

void CAxisRangeDlg::OnKillFocus(UINT id) {
    // CheckField can show message boxes or rewrite fields that move the focus, and the flag keeps
    // such a nested call from starting a second check.
    if (m_bChecking || !Live()) return;
    switch (id) {
    case kXMax:
    case kXMin:
    case kYMax:
    case kYMin:
    case kZMax:
    case kZMin:
    case kMagnification:
    case kAngle:
    case kRange:
        break;
    // The centre and camera coordinates have no rule to check; they are read with the next
    // UpdateData.
    default:
        return;
    }
    m_bChecking = true;
    CheckField(id);
    m_bChecking = false;
}

void CAxisRangeDlg::CheckField(UINT id) {
    // The old values must be saved before UpdateData(TRUE) overwrites the members, since they are
    // what refused input returns to. The indexes used in the cases below follow this order.
    const double previous[] = {m_dXMax, m_dXMin, m_dYMax, m_dYMin, m_dZMax, m_dZMin,
                               m_dMagnification, m_dAngle, m_dRange};
    if (!UpdateData(TRUE)) return;
    const bool circle = Type() == graph::kGraphCircle;
    const bool log = Type() == graph::kGraphLog;
    switch (id) {
    case kXMax:
        // The test is written as a negation so that a NaN is refused along with a maximum at or
        // below the minimum.
        if (!(m_dXMax > m_dXMin)) m_dXMax = cut6(previous[0]);
        // The circle needs equal spans on both axes, so the Y maximum follows. With X from -5 to 5
        // and Y from -3, a new X maximum of 7 makes the span 12 and the Y maximum 9.
        if (circle) m_dYMax = cut6(m_dXMax - m_dXMin + m_dYMin);
        if (log) m_dXMax = std::floor(m_dXMax);
        m_dOkXMax = m_dXMax;
        break;
    case kXMin:
        // A logarithmic axis cannot start at zero or below. The value is raised to 1 before the
        // comparison, so that the raised value is the one tested against the maximum.
        if (log && m_dXMin < 1.0) m_dXMin = 1.0;
        if (!(m_dXMin < m_dXMax)) m_dXMin = cut6(previous[1]);
        // Here the Y maximum stays fixed and the Y minimum moves to match the new X span.
        if (circle) m_dYMin = cut6(m_dYMax - (m_dXMax - m_dXMin));
        if (log) m_dXMin = std::floor(m_dXMin);
        m_dOkXMin = m_dXMin;
        break;
    case kYMax:
        if (!(m_dYMax > m_dYMin)) m_dYMax = cut6(previous[2]);
        // The coupling works the other way when Y is edited: the X maximum moves to give X the new
        // Y span.
        if (circle) m_dXMax = cut6(m_dYMax - m_dYMin + m_dXMin);
        m_dOkYMax = m_dYMax;
        break;
    case kYMin:
        if (!(m_dYMin < m_dYMax)) m_dYMin = cut6(previous[3]);
        // As for the X minimum, the opposite maximum stays where it is and the minimum moves.
        if (circle) m_dXMin = cut6(m_dXMax - (m_dYMax - m_dYMin));
        m_dOkYMin = m_dYMin;
        break;
    case kZMax:
        if (!(m_dZMax > m_dZMin)) m_dZMax = cut6(previous[4]);
        break;
    case kZMin:
        if (!(m_dZMax > m_dZMin)) m_dZMin = cut6(previous[5]);
        break;
    case kMagnification:
        if (!circle) break;
        if (m_dMagnification < 1.0) {
            m_dMagnification = cut6(previous[6]);
        } else if (m_dMagnification != previous[6]) {
            double scale = m_dRange / kMicro;
            // This overload takes the magnification and writes the scale; the range case uses the
            // other one, which takes the scale and writes the magnification. Each runs only if its
            // value really changed, so leaving an untouched field recomputes nothing.
            m_GraphInfo.GetCircleScale(&scale, m_dMagnification);
            m_dRange = scale * kMicro;
        }
        break;
    case kAngle:
        if (!circle) break;
        if (!angle_ok(m_dAngle)) m_dAngle = cut6(previous[7]);
        m_dOkAngle = m_dAngle;
        break;
    case kRange:
        if (!circle) break;
        if (!range_ok(m_dRange)) {
            // The range is restored as it was, without cut6, which is not applied to it anywhere
            // in this dialog.
            m_dRange = previous[8];
        } else if (m_dRange != previous[8]) {
            m_GraphInfo.GetCircleScale(m_dRange / kMicro, &m_dMagnification);
        }
        m_dOkRange = m_dRange;
        break;
    default:
        break;
    }
    // The whole set is written back, so a restored value and a coupled partner both appear.
    UpdateData(FALSE);
}

// Computes the limits from the region copy into the members only; the callers put them on screen
// with UpdateData(FALSE) and then call EnableAxisControls.
void CAxisRangeDlg::AutoScale() {
    CAxisInfo x;
    CAxisInfo y;
    CAxisInfo z;
    bool done = false;
    if (Type() == graph::kGraphCircle) {
        tagDPOINT centre{};
        // The circle's centre is taken from the first plot, and is kept even if the scaling below
        // fails.
        if (m_GraphInfo.m_GraphData.GetPlotCount() > 0 && m_GraphInfo.m_GraphData.GetPlotCenterPos(0, &centre) != 0) {
            m_dCenterX = cut6(centre.x);
            m_dCenterY = cut6(centre.y);
        }
        double scale = 0.0;
        double mag = 0.0;
        done = m_GraphInfo.GetAutoCircleScale(&scale, &mag, &x, &y) != 0;
        if (done) {
            m_dRange = scale * kMicro;
            m_dMagnification = cut6(mag);
        }
    } else {
        done = m_GraphInfo.GetAutoScaleAxis(&x, &y, &z) != 0;
    }
    if (!done) {
        // With no automatic scale to be had, the option is switched off. The caller's
        // UpdateData(FALSE) then clears the box, and the axis controls become editable again.
        m_bAutoScale = 0;
        return;
    }
    m_dXMax = cut6(x.GetMaxValue());
    m_dXMin = cut6(x.GetMinValue());
    m_dYMax = cut6(y.GetMaxValue());
    m_dYMin = cut6(y.GetMinValue());
    const int cycle = m_GraphInfo.m_iFftCycle;
    // Only a real cycle bounds the frequency axis; a zero or negative one
    // would give an infinite or meaningless maximum.
    if (Type() == graph::kGraphLog && cycle > 0) {
        // This replaces the X limits set above with whole frequencies: a cycle of 4 gives 562.5 /
        // 4 = 140.625, so the maximum is 140, and a minimum of 1.2 becomes 2.
        m_dXMax = std::floor(kFftTicksPerSecond / cycle);
        m_dXMin = std::ceil(x.GetMinValue());
    }
}

void CAxisRangeDlg::OnClicked(UINT id) {
    switch (id) {
    case kAutoScale:
        // The controls are read first, because the UpdateData(FALSE) below would otherwise
        // overwrite text the user has just typed.
        if (!UpdateData(TRUE)) return;
        if (m_bAutoScale != 0) AutoScale();
        UpdateData(FALSE);
        EnableAxisControls();
        return;
    case kAutoCenter: {
        if (!UpdateData(TRUE)) return;
        tagDPOINT centre{};
        // Switching the option on fetches the centre at once. Switching it off leaves the last
        // coordinates as a starting point for manual input.
        if (m_bAutoCenter != 0 && m_GraphInfo.m_GraphData.GetPlotCount() > 0 &&
            m_GraphInfo.m_GraphData.GetPlotCenterPos(0, &centre) != 0) {
            m_dCenterX = cut6(centre.x);
            m_dCenterY = cut6(centre.y);
        }
        UpdateData(FALSE);
        EnableAxisControls();
        return;
    }
    case kRadiusCorrection: {
        const int previous = m_bRadiusCorrection;
        if (!UpdateData(TRUE)) return;
        // The correction can be changed only while the measured radius is shown. Otherwise both
        // the member and the box go back to the earlier state before the error appears.
        if (m_GraphInfo.m_stCircleData.m_bShowMeasuredRadius != 1) {
            m_bRadiusCorrection = previous;
            CheckDlgButton(kRadiusCorrection, previous);
            dialogs::message(61491, MB_ICONERROR);
            return;
        }
        // The flag goes into the region copy before AutoScale, because the scaling is computed
        // from that copy and not from the dialog's members.
        m_GraphInfo.m_stCircleData.m_bRadiusCompensation = m_bRadiusCorrection;
        if (m_bAutoScale != 0) AutoScale();
        UpdateData(FALSE);
        EnableAxisControls();
        return;
    }
    case kFftFixed:
        UpdateData(TRUE);
        return;
    case kApply:
        if (!UpdateData(TRUE)) return;
        StoreToGraph();
        dialogs::apply_graph_to_document(m_GraphInfo);
        return;
    case kReset:
        // Reset reloads from the working copy, so it returns to the values last applied, not
        // necessarily to those at opening. A radius correction that was switched since then also
        // stays, as it is written to the copy at once.
        LoadFromGraph();
        return;
    default:
        return;
    }
}

void CAxisRangeDlg::OnOK() {
    // If the fields cannot be read, the dialog stays open and nothing is stored.
    if (!UpdateData(TRUE)) return;
    if (Type() == graph::kGraphCircle) {
        if (!angle_ok(m_dAngle)) m_dAngle = m_dOkAngle;
        if (!range_ok(m_dRange)) {
            m_dRange = m_dOkRange;
        } else if (m_dRange != m_dOkRange) {
            m_GraphInfo.GetCircleScale(m_dRange / kMicro, &m_dMagnification);
        }
    } else if (Type() == graph::kGraphLog) {
        if (m_dXMin < 1.0) m_dXMin = 1.0;
    } else if (Type() == graph::kGraphStandard) {
        // Both limits go back together, since one new and one old limit could still be in the
        // wrong order.
        if (m_dXMax <= m_dXMin) {
            m_dXMax = m_dOkXMax;
            m_dXMin = m_dOkXMin;
        }
        if (m_dYMax <= m_dYMin) {
            m_dYMax = m_dOkYMax;
            m_dYMin = m_dOkYMin;
        }
    }
    StoreToGraph();
    EndDialog(IDOK);
}

// Writes to the working copy only. Circle and camera values are stored just for their own graph
// type, so another type keeps what its region already held there.
void CAxisRangeDlg::StoreToGraph() {
    CGraphInfo& g = m_GraphInfo;
    g.m_bAutoScale = m_bAutoScale;
    g.m_bDisableFftFrq = m_bFftFixed;
    g.m_AxisX.SetMaxValue(cut6(m_dXMax));
    g.m_AxisX.SetMinValue(cut6(m_dXMin));
    g.m_AxisY.SetMaxValue(cut6(m_dYMax));
    g.m_AxisY.SetMinValue(cut6(m_dYMin));
    g.m_AxisZ.SetMaxValue(cut6(m_dZMax));
    g.m_AxisZ.SetMinValue(cut6(m_dZMin));
    if (Type() == graph::kGraphCircle) {
        tagCIRCLE_ES& c = g.m_stCircleData;
        c.m_ptCenterPos.x = cut6(m_dCenterX);
        c.m_ptCenterPos.y = cut6(m_dCenterY);
        c.m_dMagVal = cut6(m_dMagnification);
        c.m_dCircleScale = m_dRange / kMicro;
        c.m_dWindowAngle = cut6(m_dAngle);
        c.m_bAutoCenterPos = m_bAutoCenter;
        c.m_bRadiusCompensation = m_bRadiusCorrection;
    }
    if (Type() == graph::kGraph3D) {
        g.m_CameraPos.x = cut6(m_dCameraX);
        g.m_CameraPos.y = cut6(m_dCameraY);
        g.m_CameraPos.z = cut6(m_dCameraZ);
    }
}
