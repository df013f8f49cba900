// plugins/rigidthread/rigid_thread_sheet.cpp
#include "plugins/rigidthread/rigid_thread_sheet.h"

#include <cstdlib>
#include <memory>

#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/nc_info.h"
#include "plugin_libs/measurement/launcher_settings.h"
#include "plugins/rigidthread/mes_cond_set_dlg.h"

namespace rigidthread {

namespace {

constexpr char kItemSection[] = "SynchronousTap_Pre";
constexpr char kConditionSection[] = "SynchronousTap";
// Sizes both the list of sampled items and the target arrays, so index 0 is the axis and index 1
// the spindle in each of them.
constexpr int kChannels = 2;  // the tapping axis and the spindle
constexpr int kLathe = 0;     // the launcher's machine kind of a lathe's programs

}  // namespace

CRigidThreadSheet::CRigidThreadSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                                     CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader)
    : CMeasurementSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader,
                        measure::TargetLine::FirstAxis, kOwnResults, {kItemSection, kConditionSection}) {}

CRigidThreadSheet::~CRigidThreadSheet() = default;

// The fields are cleared before the base's Init runs, so that values it may put into them are not
// wiped afterwards.
int CRigidThreadSheet::Init() {
    m_iSamplingCycle = 0;
    for (int g = 0; g < kGraphs; ++g) m_dXMin[g] = m_dXMax[g] = m_dYMin[g] = m_dYMax[g] = 0.0;
    return CMeasurementSheet::Init();
}

void CRigidThreadSheet::LoadOwnSettings(const measure::LauncherSettings& settings) {
    m_iTapAxis = settings.Int(kItemSection, "Axis1", 0);
    // A missing pitch becomes 0, which SetScrew refuses; the measurement then keeps its -1 and
    // CheckOwnParameters reports it. The spindle speed below goes the same way through
    // SetFeedRate.
    m_dScrew = settings.Double(kItemSection, "Screw", 0.0);
    m_iDirection = settings.Int(kItemSection, "Direction", 0);
    m_dSpin = settings.Double(kItemSection, "Spin", 0.0);
    // The machine kind the launcher wrote the program for; the launcher owns
    // the key, so nothing is written back when it is missing (a machining centre).
    CString machine;
    // Present has to be asked first: atoi gives 0 for text without a number, and 0 is the lathe,
    // so a missing key would otherwise pass for one.
    m_bLathe = settings.Present(kItemSection, "Machine", machine) && std::atoi(machine) == kLathe;
    LoadRanges(settings, kGraphs, m_dXMin, m_dXMax, m_dYMin, m_dYMax);
    // Position feedback when nothing is stored: what the file then holds is
    // what this run measures.
    m_iCh1Data = settings.Int(kConditionSection, "SmpDataCH1", measure::kDataPositionFeedback);
    m_iSpReverse = settings.Switch(kConditionSection, "SpReverse", 0);
}

// Saves from the sampling conditions, where the dialog puts its choices, and not from the fields
// loaded at the start. The spindle's code is not stored, since the dialog derives it from CH1.
void CRigidThreadSheet::SaveOwnConditions(const framework::CKvtIniAccessor& ini) {
    ini.WriteInt(kItemSection, "Axis1", m_SamplingInfo.m_aryItems.GetAt(0).m_iAxis);
    ini.WriteInt(kConditionSection, "SmpDataCH1", m_SamplingInfo.m_aryItems.GetAt(0).m_iDataType);
    ini.WriteBool(kConditionSection, "SpReverse", m_SamplingInfo.m_iSpindleReverse);
}

// With automatic scaling the measurement writes the ranges it drew into these arrays through its
// pointers, so those are the values saved.
void CRigidThreadSheet::SaveResults(const framework::CKvtIniAccessor& ini) {
    SaveRanges(ini, kGraphs, m_dXMin, m_dXMax, m_dYMin, m_dYMax);
}

void CRigidThreadSheet::PrepareConditions() {
    // If the NC does not tell its input mode, the pitch is taken as millimetres.
    if (framework::GetInchMode(m_iNcInchMode) != 0) m_iNcInchMode = 0;
    // The size is set before any item is touched: the dialog reads item 0 and writes item 1 as
    // well. Item 1 gets its signal code only when the dialog closes with OK.
    m_SamplingInfo.m_aryItems.SetSize(kChannels);
    measure::CSampItemInfo tap = m_SamplingInfo.m_aryItems.GetAt(0);
    tap.m_iAxis = m_iTapAxis;
    tap.m_iDataType = m_iCh1Data;
    m_SamplingInfo.m_aryItems.SetAt(0, tap);
    m_SamplingInfo.m_iSmpCycle = m_iSamplingCycle;
    m_SamplingInfo.m_iSpindleReverse = m_iSpReverse;
}

std::unique_ptr<measure::CConditionDialog> CRigidThreadSheet::MakeConditionDialog() {
    return std::make_unique<CMesCondSetDlg>();
}

// Builds the job from the conditions as the dialog left them, so it has to run after the dialog
// was confirmed.
void CRigidThreadSheet::CreateMeasurement() {
    auto measurement = std::make_unique<CRigidThreadMeasurement>();
    const measure::CSampItemInfo tap = m_SamplingInfo.m_aryItems.GetAt(0);
    const measure::CSampItemInfo spindle = m_SamplingInfo.m_aryItems.GetAt(1);
    m_iTapAxis = tap.m_iAxis;
    // The axis's pair is filled in by ToSystemAxis; the spindle's stays fixed at system 0, number
    // 0.
    int systems[kChannels] = {-1, 0};
    int axes[kChannels] = {-1, 0};
    ToSystemAxis(tap.m_iAxis, systems[0], axes[0]);
    const int codes[kChannels] = {tap.m_iDataType, spindle.m_iDataType};

    const measure::CMesProgramData program = ConfigureMeasurement(*measurement);
    measurement->SetTargets(systems, axes, codes);
    measurement->SetFeedRate(m_dSpin);
    measurement->SetScrew(m_dScrew);
    measurement->SetAutoScale(m_iAutoScale);
    // The measurement keeps these pointers and writes through them, so the sheet's arrays must
    // outlive it.
    measurement->SetRangePointers(m_dXMin, m_dXMax, m_dYMin, m_dYMax);
    // Two different switches: this one picks the unit shown, the next tells the unit of the pitch.
    // A pitch of 0.05 on an inch NC, shown in millimetres, reads 0.05 * 25.4 = 1.27.
    measurement->SetInch(m_iNcInch);
    measurement->SetNcInch(m_iNcInchMode);
    measurement->SetSpindleReverse(m_SamplingInfo.m_iSpindleReverse);
    measurement->SetTappingRotation(TappingRotation(program.m_sProgram));
    // On a machining centre "G90 G84 Z-20. R2." gives -20 - 2 = -22, so the hole lies on the
    // negative side (-1). On a lathe the same block gives 0, and the side is then read from the
    // samples.
    measurement->SetHoleDirection(TappingHoleDirection(program.m_sProgram, m_bLathe));
    // Ownership passes to the page here, so every setting has to be made before this line.
    m_ExecutePage.SetJob(std::move(measurement));
    m_ExecutePage.SetTargetAxes(tap.m_iAxis, -1);
}

}  // namespace rigidthread
