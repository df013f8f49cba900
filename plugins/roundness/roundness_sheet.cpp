// plugins/roundness/roundness_sheet.cpp
#include "plugins/roundness/roundness_sheet.h"

#include <memory>

#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_libs/measurement/launcher_settings.h"
#include "plugins/roundness/mes_cond_set_dlg.h"
#include "plugins/roundness/roundness_measurement.h"

namespace roundness {

namespace {

// Takes the roundness measurement from the stored settings to a configured job. LoadOwnSettings
// fills the members and PrepareConditions copies the editable ones into m_SamplingInfo for the
// condition dialog. After that, SaveOwnConditions and CreateMeasurement read axes, data types and
// the auto-radius switch from m_SamplingInfo, so they see what the dialog left there. The circle
// scale takes its own path: loaded into m_dCircleScale, lent to the measurement by address and
// written back by SaveResults.
constexpr char kItemSection[] = "CircleError_Pre";
constexpr char kConditionSection[] = "CircleError";
constexpr double kInchInMillimetres = 25.4;
constexpr double kDefaultCircleAngle = 30.0;
constexpr int kTargets = 2;

}  // namespace

CRoundnessSheet::CRoundnessSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                                 void* hpalWatermark, CBitmap* hbmHeader)
    : CMeasurementSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader,
                        measure::TargetLine::BothAxes, kOwnResults, {kItemSection, kConditionSection}) {}

CRoundnessSheet::~CRoundnessSheet() = default;

// The defaults go in before the base Init, which leads to LoadOwnSettings; set afterwards, they
// would overwrite the loaded values.
int CRoundnessSheet::Init() {
    m_dCircleAngle = kDefaultCircleAngle;
    m_iSamplingCycle = 0;
    m_iCh1Data = 0;
    return CMeasurementSheet::Init();
}

void CRoundnessSheet::LoadOwnSettings(const measure::LauncherSettings& settings) {
    m_iFirstAxis = settings.Int(kItemSection, "Axis1", 0);
    m_iSecondAxis = settings.Int(kItemSection, "Axis2", 1);
    m_dFeedRate = settings.Double(kItemSection, "Velocity", 0.0);
    m_dRadius = settings.Double(kItemSection, "Radius", 0.0);
    // Without a stored scale there is nothing to go by but the data.
    CString scale;
    // Must come before the read below: reading a missing key also stores its default, so the scale
    // would then count as present.
    if (!settings.Present(kConditionSection, "Scale", scale)) m_iAutoScale = 1;
    m_dCircleScale = settings.Double(kConditionSection, "Scale", 0.0);
    m_iCh1Data = settings.Int(kConditionSection, "SmpDataCH1", measure::kDataPositionFeedback);
    m_dCircleAngle = settings.Double(kConditionSection, "CircleAngle", kDefaultCircleAngle);
    m_iAutoRadius = settings.Switch(kConditionSection, "AutoRadius", 1);
}

// Reads items 0 and 1, so PrepareConditions must have sized the array first.
void CRoundnessSheet::SaveOwnConditions(const framework::CKvtIniAccessor& ini) {
    ini.WriteInt(kItemSection, "Axis1", m_SamplingInfo.m_aryItems.GetAt(0).m_iAxis);
    ini.WriteInt(kItemSection, "Axis2", m_SamplingInfo.m_aryItems.GetAt(1).m_iAxis);
    ini.WriteInt(kConditionSection, "SmpDataCH1", m_SamplingInfo.m_aryItems.GetAt(0).m_iDataType);
    ini.WriteInt(kConditionSection, "AutoRadius", m_SamplingInfo.m_iAutoRadius);
}

void CRoundnessSheet::SaveResults(const framework::CKvtIniAccessor& ini) {
    CString text;
    // Scale steps are a few micrometres held in metres; %f would cut 2.5e-6 to a single digit,
    // while %e keeps it as 2.500000e-06.
    text.Format("%e", m_dCircleScale);
    ini.WriteString(kConditionSection, "Scale", text);
}

// IsDone() tells a sheet closed after its run from one cancelled midway. It is also 1 after a run
// that ended in an error, so it means ended, not succeeded.
bool CRoundnessSheet::ResultsToSave(INT_PTR result) const { return result == IDCANCEL && m_ExecutePage.IsDone() == 1; }

// The items are edited as copies, hence the SetAt calls. The second item's data type is not set
// here; in the dialog CH2 follows CH1.
void CRoundnessSheet::PrepareConditions() {
    m_SamplingInfo.m_aryItems.SetSize(kTargets);
    measure::CSampItemInfo first = m_SamplingInfo.m_aryItems.GetAt(0);
    measure::CSampItemInfo second = m_SamplingInfo.m_aryItems.GetAt(1);
    first.m_iAxis = m_iFirstAxis;
    first.m_iDataType = m_iCh1Data;
    second.m_iAxis = m_iSecondAxis;
    m_SamplingInfo.m_aryItems.SetAt(0, first);
    m_SamplingInfo.m_aryItems.SetAt(1, second);
    m_SamplingInfo.m_iSmpCycle = m_iSamplingCycle;
    m_SamplingInfo.m_iAutoRadius = m_iAutoRadius;
}

std::unique_ptr<measure::CConditionDialog> CRoundnessSheet::MakeConditionDialog() {
    return std::make_unique<CMesCondSetDlg>();
}

void CRoundnessSheet::CreateMeasurement() {
    auto measurement = std::make_unique<CRoundnessMeasurement>();
    const measure::CSampItemInfo first = m_SamplingInfo.m_aryItems.GetAt(0);
    const measure::CSampItemInfo second = m_SamplingInfo.m_aryItems.GetAt(1);
    int systems[kTargets] = {-1, -1};
    int axes[kTargets] = {-1, -1};
    ToSystemAxis(first.m_iAxis, systems[0], axes[0]);
    ToSystemAxis(second.m_iAxis, systems[1], axes[1]);
    const int dataTypes[kTargets] = {first.m_iDataType, second.m_iDataType};
    // A program in inches gives its radius in inches; positions come in metres.
    const double radius = m_iNcInch == 1 ? m_dRadius * kInchInMillimetres : m_dRadius;

    ConfigureMeasurement(*measurement);
    measurement->SetTargets(systems, axes, dataTypes);
    measurement->SetRadius(radius);
    measurement->SetFeedRate(m_dFeedRate);
    measurement->SetAutoScale(m_iAutoScale);
    measurement->SetAutoRadius(m_SamplingInfo.m_iAutoRadius);
    // Passed by address so that the step used for drawing comes back into the member SaveResults
    // writes.
    measurement->SetCircleScale(&m_dCircleScale);
    measurement->SetCircleAngle(m_dCircleAngle);
    measurement->SetAxisNames(m_AxisTable.GetAt(first.m_iAxis).m_strName,
                              m_AxisTable.GetAt(second.m_iAxis).m_strName);
    // Ownership moves to the page, leaving the local pointer null, so the measurement's setters
    // have to be called above.
    m_ExecutePage.SetJob(std::move(measurement));
    m_ExecutePage.SetTargetAxes(first.m_iAxis, second.m_iAxis);
}

}  // namespace roundness
