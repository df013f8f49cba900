// host/model/draw_setting_item.cpp
#include "host/model/draw_setting_item.h"

#include "graph/graph_info.h"
#include "commfunc/file_ctrl.h"
#include "commfunc/string_conv.h"
#include "host/model/sampling_data_conv_type.h"
#include "host/model/sampling_data_type.h"

namespace {

// Holds what one plot slot draws and writes it as points into a plot of the graph. A slot is drawn
// only when it is shown, its first wave has a data type and it has a conversion. Droop return is
// kept in the axis settings rather than in the conversion, so it outlasts Set and Clear until
// SetDroopReturnDefault or new axis settings change it. The slot can also be written to a settings
// file, where waves appear as numbers and the conversion as its ID.
constexpr LONG kConvIdNone = 1;
constexpr LONG kConvIdDroopReturn = 32;
constexpr double kDefaultReturnWidth = 50.0;
constexpr int kTokenBytes = 64;

}  // namespace

COneDrawSettingItem::~COneDrawSettingItem() = default;

COneDrawSettingItem& COneDrawSettingItem::operator=(const COneDrawSettingItem& other) {
    if (this != &other) {
        Copy(other);
    }
    return *this;
}

void COneDrawSettingItem::Copy(const COneDrawSettingItem& other) {
    m_iShowFlag = other.m_iShowFlag;
    m_Wave1 = other.m_Wave1;
    m_Wave2 = other.m_Wave2;
    // Only the pointer is copied, so copies share one conversion object. The item does not own it
    // and deletes nothing.
    m_pConvType = other.m_pConvType;
    m_AxisYSetInfo = other.m_AxisYSetInfo;
    m_WaveBaseInfo = other.m_WaveBaseInfo;
}

// The axis settings are left out on purpose of the comparison's users: a slot that differs only in
// its scale is not reported as changed. Conversions are compared by pointer, not by ID.
bool COneDrawSettingItem::operator==(const COneDrawSettingItem& other) const {
    return m_iShowFlag == other.m_iShowFlag && m_Wave1 == other.m_Wave1 && m_Wave2 == other.m_Wave2 &&
           m_pConvType == other.m_pConvType && m_WaveBaseInfo == other.m_WaveBaseInfo;
}

void COneDrawSettingItem::Clear() {
    m_iShowFlag = 0;
    m_pConvType = nullptr;
    m_Wave1.Clear();
    m_Wave2.Clear();
    m_WaveBaseInfo = CWaveBaseInfo();
}

// The wave brings its own default conversion and base info. A false result means there is no such
// conversion; the slot is filled all the same but is not valid for drawing.
bool COneDrawSettingItem::CreateOne(const CSamplingDataItem& wave, int show) {
    Clear();
    m_iShowFlag = show;
    m_Wave1 = wave;
    m_pConvType = wave.GetDefConvType();
    m_WaveBaseInfo = wave.GetWaveBaseInfo();
    return m_pConvType != nullptr;
}

void COneDrawSettingItem::Set(int show, const CSamplingDataItem& wave1, const CSamplingDataItem& wave2,
                              const CSamplingDataConvType* conv) {
    // Compared before m_Wave1 is overwritten. While the first wave stays the same, the slot keeps
    // the base info it has.
    if (wave1 != m_Wave1) {
        m_WaveBaseInfo = wave1.GetWaveBaseInfo();
    }
    m_iShowFlag = show;
    m_Wave1 = wave1;
    m_Wave2 = wave2;
    m_pConvType = conv;
}

CString COneDrawSettingItem::GetWaveDispName(int which) const {
    CSamplingDataItem wave;
    return GetWaveItem(which, wave) ? wave.GetDispName() : CString();
}

bool COneDrawSettingItem::GetWaveItem(int which, CSamplingDataItem& wave) const {
    if (which == 0) {
        wave = m_Wave1;
        return true;
    }
    if (which == 1) {
        wave = m_Wave2;
        return true;
    }
    return false;
}

CString COneDrawSettingItem::GetConvTypeName() const {
    return m_pConvType != nullptr ? m_pConvType->GetName() : CString();
}

bool COneDrawSettingItem::IsValid() const {
    return m_Wave1.GetSamplingDataType() != nullptr && m_pConvType != nullptr;
}

void COneDrawSettingItem::GetAxisYSetInfo(CQVAxisYSetInfo& setting) {
    m_AxisYSetInfo.SetSamplDataType(m_Wave1.GetSamplingDataType());
    setting = m_AxisYSetInfo;
}

bool COneDrawSettingItem::SetAxisYSetInfo(const CQVAxisYSetInfo& setting) {
    // Must come before the assignment, which would wipe out the old droop settings it compares
    // with.
    const bool changed = m_AxisYSetInfo.IsChangeDrpRetSet(setting);
    m_AxisYSetInfo = setting;
    // The type always follows the slot's own wave, whatever type the passed setting carried.
    m_AxisYSetInfo.SetSamplDataType(m_Wave1.GetSamplingDataType());
    return changed;
}

bool COneDrawSettingItem::ConvertToPlot(CGraphInfo& region, int p) {
    CPlot* plot = region.m_GraphData.GetPlotPtr(p);
    if (m_pConvType == nullptr || plot == nullptr) {
        return false;
    }
    if (!m_pConvType->Convert(m_WaveBaseInfo, m_Wave1, m_Wave2, *plot, 0.0)) {
        return false;
    }
    // Both the flag and a positive width are needed. The second conversion then goes into the same
    // plot, with the return width where the first one passed 0.0.
    if (m_AxisYSetInfo.GetDroopRetFlag() == 1 && m_AxisYSetInfo.GetReturnWidth() > 0.0) {
        const CSamplingDataConvType* droop = FindSamplingDataConvType(kConvIdDroopReturn);
        return droop->Convert(m_WaveBaseInfo, m_Wave1, m_Wave2, *plot, m_AxisYSetInfo.GetReturnWidth());
    }
    return true;
}

void COneDrawSettingItem::ApplyToGraph(CGraphInfo& region, int p, int convert) {
    CGraphData& data = region.m_GraphData;
    // The order of the tests keeps ConvertToPlot from running for an invalid or hidden slot. With
    // convert at 0 the plot keeps its points. Since the show flag is part of the comparison,
    // UpdateData reports a slot shown again as changed, so its cleared points are converted anew.
    if (!IsValid() || m_iShowFlag == 0 || (convert == 1 && !ConvertToPlot(region, p))) {
        if (data.GetPlotPtr(p) != nullptr) {
            data.ClearDPointArray(p);
            data.SetDispFlag(p, 0);
        }
        return;
    }
    data.SetDispFlag(p, 1);
}

void COneDrawSettingItem::ResetAutoScale(const tagDPOINT& upper, const tagDPOINT& lower) {
    const CSamplingDataType* type = m_Wave1.GetSamplingDataType();
    if (type == nullptr || m_Wave1.IsCtrlInOutType()) {
        return;
    }
    const bool droop = m_AxisYSetInfo.GetDroopRetFlag() == 1 && m_AxisYSetInfo.GetReturnWidth() > 0.0;
    // With droop return on, the width itself is the scale: a width of 50 gives 50 however large
    // the plot's rectangle is. Otherwise the data type derives the value from the two corners.
    m_AxisYSetInfo.ResetAutoScaleInfo(droop ? m_AxisYSetInfo.GetReturnWidth()
                                            : type->GetAutoScaleVal(upper, lower));
}

// Entering the droop type with conversion ID 1 turns droop return on with width 50; leaving the
// type sets flag and width back to 0. In other cases, such as a droop wave with another
// conversion, the user's settings stay.
void COneDrawSettingItem::SetDroopReturnDefault(LONG previousTypeId) {
    const bool droopNow = m_Wave1.GetSamplingDataTypeID() == model::kDataTypePosDroop;
    if (droopNow && m_pConvType != nullptr && m_pConvType->GetID() == kConvIdNone) {
        m_AxisYSetInfo.SetDroopRetFlag(1);
        m_AxisYSetInfo.SetReturnWidth(kDefaultReturnWidth);
    } else if (!droopNow && previousTypeId == model::kDataTypePosDroop) {
        m_AxisYSetInfo.SetDroopRetFlag(0);
        m_AxisYSetInfo.SetReturnWidth(0.0);
    }
}

BOOL COneDrawSettingItem::WriteKvtFile(FILE* file, int slot) const {
    if (!m_AxisYSetInfo.WriteKvtFile(file)) {
        return FALSE;
    }
    CString start;
    start.Format("<SettingItem%d>", slot);
    CString end;
    end.Format("</SettingItem%d>\n", slot);
    const auto wave_no = [](const CSamplingDataItem& wave) {
        // An empty wave is written as -1. ReadKvtFile uses the number as a position in the wave
        // list, so the two must agree.
        return wave.GetSamplingDataType() != nullptr ? static_cast<int>(wave.GetWaveNo()) : -1;
    };
    CString line;
    // A shown slot with conversion 2, wave 5 and no second wave gives the values 1,2,5,-1 between
    // its tags. A null conversion is written as 0.
    line.Format("%s ,%d,%d,%d,%d,%s ", start.GetString(), m_iShowFlag,
                m_pConvType != nullptr ? static_cast<int>(m_pConvType->GetID()) : 0, wave_no(m_Wave1),
                wave_no(m_Wave2), end.GetString());
    return CommFunc::CFileCtrl::ExecWriteFile(file, line);
}

BOOL COneDrawSettingItem::ReadKvtFile(FILE* file, const CSamplingDataList& waves, int slot) {
    if (!m_AxisYSetInfo.ReadKvtFile(file)) {
        return FALSE;
    }
    char start[kTokenBytes] = {};
    char end[kTokenBytes] = {};
    int show = 0;
    int convId = 0;
    int wave1 = -1;
    int wave2 = -1;
    if (std::fscanf(file, "%63s ,%d,%d,%d,%d,%63s ", start, &show, &convId, &wave1, &wave2, end) != 6) {
        return FALSE;
    }
    CString expected;
    // The slot number is part of the tag, so a line belonging to another slot is refused. Unlike
    // the written tag it has no line break, as the scan stops before it.
    expected.Format("</SettingItem%d>", slot);
    if (expected != end) {
        return FALSE;
    }
    const auto wave_at = [&waves](int position) {
        // A position outside the list, -1 included, gives an empty wave instead of an error.
        return position >= 0 && position < waves.GetSize() ? waves[position] : CSamplingDataItem();
    };
    Set(show, wave_at(wave1), wave_at(wave2), convId != 0 ? FindSamplingDataConvType(convId) : nullptr);
    return TRUE;
}
