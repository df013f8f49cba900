// plugins/anysample/any_sample_sheet.cpp
#include "plugins/anysample/any_sample_sheet.h"

#include <memory>

#include "platform/window.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/messages.h"
#include "plugins/anysample/any_sample_measurement.h"
#include "plugins/anysample/mes_cond_set_dlg.h"
#include "plugin_libs/measurement/launcher_settings.h"

namespace anysample {

namespace {

// Carries the conditions of a two-axis trajectory measurement from the stored settings through the
// dialog into a configured measurement, and the graph range back into the settings. The item list
// changes shape on the way: PrepareConditions fills in one item per axis, and the dialog's OK
// replaces them with one per channel, which CreateMeasurement needs. The range members are lent to
// the measurement by address, so the sheet must outlive it.
constexpr int kChannels = 4;
constexpr int kGraphs = 1;
constexpr char kItemSection[] = "AnySample_Pre";
constexpr char kConditionSection[] = "AnySample";

}  // namespace

CAnySampleSheet::CAnySampleSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                                 void* hpalWatermark, CBitmap* hbmHeader)
    : CMeasurementSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader,
                        measure::TargetLine::AxisList, {}, {kItemSection, kConditionSection}) {}

CAnySampleSheet::~CAnySampleSheet() = default;

int CAnySampleSheet::Init() {
    const int result = CMeasurementSheet::Init();
    if (result != 0) {
        // Rows are marked only after a nonzero result of the base, which is passed on unchanged.
        for (int a = 0; a < m_AxisTable.GetSize(); ++a) m_AxisTable[a].m_nSelected = 1;
    }
    return result;
}

void CAnySampleSheet::LoadOwnSettings(const measure::LauncherSettings& settings) {
    // Missing keys fall back to axes 0 and 1, so a first start already has two different axes.
    m_iFirstAxis = settings.Int(kItemSection, "Axis1", 0);
    m_iSecondAxis = settings.Int(kItemSection, "Axis2", 1);
    LoadRanges(settings, kGraphs, &m_dXMin, &m_dXMax, &m_dYMin, &m_dYMax);
}

// The dialog's cycle is all it saves of the conditions.
void CAnySampleSheet::SaveOwnConditions(const framework::CKvtIniAccessor&) {}

void CAnySampleSheet::SaveResults(const framework::CKvtIniAccessor& ini) {
    SaveRanges(ini, kGraphs, &m_dXMin, &m_dXMax, &m_dYMin, &m_dYMax);
}

void CAnySampleSheet::PrepareConditions() {
    // The list is emptied first so that a repeated call does not append to older items.
    m_SamplingInfo.m_aryItems.RemoveAll();
    for (const int axis : {m_iFirstAxis, m_iSecondAxis}) {
        measure::CSampItemInfo item;
        item.m_iAxis = axis;
        m_SamplingInfo.m_aryItems.Add(item);
    }
    m_SamplingInfo.m_iSmpCycle = m_iSamplingCycle;
}

std::unique_ptr<measure::CConditionDialog> CAnySampleSheet::MakeConditionDialog() {
    return std::make_unique<CMesCondSetDlg>();
}

void CAnySampleSheet::CreateMeasurement() {
    auto measurement = std::make_unique<CAnySampleMeasurement>();
    int systems[kChannels] = {-1, -1, -1, -1};
    int axes[kChannels] = {-1, -1, -1, -1};
    // Reads four items, so the dialog's OK must have run: the two from PrepareConditions would not
    // be enough.
    for (int i = 0; i < kChannels; ++i) ToSystemAxis(m_SamplingInfo.m_aryItems.GetAt(i).m_iAxis, systems[i], axes[i]);
    ConfigureMeasurement(*measurement);
    measurement->SetTargets(systems, axes);
    measurement->SetAutoScale(m_iAutoScale);
    measurement->SetRangePointers(&m_dXMax, &m_dXMin, &m_dYMax, &m_dYMin);
    // Ownership moves to the page here, so the configuring has to come before this line.
    m_ExecutePage.SetJob(std::move(measurement));
    const int first = m_SamplingInfo.m_aryItems.GetAt(0).m_iAxis;
    int second = -1;
    // Finds the axis that differs from the first. Items 0, 0, 1, 1 give first 0 and second 1; if
    // they were all alike, second would stay -1.
    for (int i = 1; i < kChannels; ++i) {
        const int axis = m_SamplingInfo.m_aryItems.GetAt(i).m_iAxis;
        if (axis != first) second = axis;
    }
    m_ExecutePage.SetTargetAxes(first, second);
}

INT_PTR CAnySampleSheet::RunModal() {
    const INT_PTR result = CMeasurementSheet::RunModal();
    // Posted, not sent: the call returns without waiting for the host to handle the message.
    PostMessage(framework::GetMainWindow(), framework::Messages().measureProgramEnd, 0, 0);
    return result;
}

}  // namespace anysample
