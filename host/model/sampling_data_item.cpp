// host/model/sampling_data_item.cpp
#include "host/model/sampling_data_item.h"

#include "commfunc/file_ctrl.h"
#include "host/model/common_data.h"
#include "host/model/local_temp_data.h"
#include "host/model/sampling_data_conv_type.h"
#include "host/model/sampling_data_type.h"

namespace {

// Describes one sampled wave by its data type, control number and channel, wave and axis data, and
// writes it to and reads it from a line of text. Create looks the type up by id; without a type,
// the queries that need one answer -1, null, false or empty. The type decides the group and the
// conversions allowed, while the points come from the temporary store by wave number.
constexpr int kNameBytes = 64;  // the name field of a wave line, terminator included

}  // namespace

CSamplingDataItem::~CSamplingDataItem() = default;

CSamplingDataItem& CSamplingDataItem::operator=(const CSamplingDataItem& other) {
    if (this != &other) {
        _Copy(other);
    }
    return *this;
}

void CSamplingDataItem::_Copy(const CSamplingDataItem& other) {
    // Copies the pointer only: items share the type object and do not delete it.
    m_pSamplingDataType = other.m_pSamplingDataType;
    m_lCtrlNo = other.m_lCtrlNo;
    m_WaveBaseInfo = other.m_WaveBaseInfo;
}

bool CSamplingDataItem::operator==(const CSamplingDataItem& other) const {
    return m_WaveBaseInfo == other.m_WaveBaseInfo && m_lCtrlNo == other.m_lCtrlNo &&
           m_pSamplingDataType == other.m_pSamplingDataType;
}

void CSamplingDataItem::Clear() {
    m_pSamplingDataType = nullptr;
    m_lCtrlNo = 0;
    m_WaveBaseInfo.m_lChannelNo = 0;
    m_WaveBaseInfo.m_lWaveNo = 0;
    m_WaveBaseInfo.m_AxisNoInfo.Clear();
}

bool CSamplingDataItem::Create(LONG channelNo, LONG waveNo, const CAxisNoInfo& axis,
                               LONG ncDataTypeId) {
    // Cleared before the lookup, so an unknown type id leaves an empty item rather than the old
    // wave. For the same reason axis must not refer to this item's own axis data.
    Clear();
    LONG ctrlNo = 0;
    const CSamplingDataType* type = CreateSamplingDataType(ncDataTypeId, ctrlNo);
    if (type == nullptr) {
        return false;
    }
    m_pSamplingDataType = type;
    m_lCtrlNo = ctrlNo;
    m_WaveBaseInfo.m_lChannelNo = channelNo;
    m_WaveBaseInfo.m_lWaveNo = waveNo;
    m_WaveBaseInfo.m_AxisNoInfo = axis;
    return true;
}

LONG CSamplingDataItem::GetSamplingDataTypeID() const {
    if (m_pSamplingDataType == nullptr) {
        return -1;
    }
    // One kind object stands for the six ids of its control signals.
    const LONG base = m_pSamplingDataType->GetNcDataTypeID();
    // Control number 1 gives the base id itself and 6 gives base + 5; 0 also gives the base id.
    return IsCtrlInOutType() && m_lCtrlNo > 0 ? base + m_lCtrlNo - 1 : base;
}

bool CSamplingDataItem::IsCtrlInOutType() const {
    return m_pSamplingDataType != nullptr && m_pSamplingDataType->GetGroup() == model::kGroupControl;
}

bool CSamplingDataItem::IsEqualGroupType(const CSamplingDataItem& other) const {
    // Two items without a type do not count as equal.
    return m_pSamplingDataType != nullptr && other.m_pSamplingDataType != nullptr &&
           m_pSamplingDataType->GetGroup() == other.m_pSamplingDataType->GetGroup();
}

const CSamplingDataConvType* CSamplingDataItem::GetDefConvType() const {
    if (m_pSamplingDataType == nullptr) {
        return nullptr;
    }
    // Null as well when the type's default id is not in the conversion table.
    return FindSamplingDataConvType(m_pSamplingDataType->GetDefConvTypeID());
}

CString CSamplingDataItem::GetDefConvTypeName() const {
    const CSamplingDataConvType* conv = GetDefConvType();
    return conv != nullptr ? conv->GetName() : CString();
}

bool CSamplingDataItem::CheckEnableConvType(const CSamplingDataConvType* conv) const {
    return m_pSamplingDataType != nullptr && conv != nullptr && conv->IsEnable(m_pSamplingDataType);
}

CString CSamplingDataItem::GetDispName() const {
    if (m_pSamplingDataType == nullptr) {
        return {};
    }
    return m_WaveBaseInfo.m_AxisNoInfo.GetName() + " " +
           m_pSamplingDataType->GetName(GetAxisUnitID(), m_lCtrlNo);
}

bool CSamplingDataItem::ReadLocalTempFile(CPlot& plot) const {
    // Returns before the store is asked, so plot keeps its points here, while a failed read from
    // the store empties it.
    if (m_pSamplingDataType == nullptr) {
        return false;
    }
    return CKVTCommonData::GetInstatnce().GetTempDataMng().ReadTempFile(GetWaveNo(), plot);
}

BOOL CSamplingDataItem::WriteKvtFile(FILE* file) const {
    const CAxisNoInfo& axis = m_WaveBaseInfo.m_AxisNoInfo;
    const CString name = axis.GetName();
    CString line;
    // The blank before the last comma matters: %63s in ReadKvtFile stops at white space and would
    // otherwise take the comma into the name. An item without a type is written with type id 0.
    line.Format("%d,%d,%d,%d,%d,%d,%s ,\n", static_cast<int>(GetChannelNo()),
                static_cast<int>(m_pSamplingDataType != nullptr ? GetSamplingDataTypeID() : 0),
                static_cast<int>(GetWaveNo()), static_cast<int>(axis.GetAxisNo()),
                static_cast<int>(axis.GetUnit()), static_cast<int>(m_lCtrlNo),
                name.IsEmpty() ? " " : name.GetString());
    return CommFunc::CFileCtrl::ExecWriteFile(file, line);
}

BOOL CSamplingDataItem::ReadKvtFile(int /*index*/, FILE* file) {
    int channel = 0;
    int typeId = 0;
    int wave = 0;
    int axisNo = 0;
    int unit = 0;
    int ctrl = 0;
    char name[kNameBytes] = {};
    // The 63 leaves room for the terminator in name, so the two sizes have to change together. The
    // line end stays unread, and a following %d skips it.
    const int fields =
        std::fscanf(file, "%d,%d,%d,%d,%d,%d,%63s ,", &channel, &typeId, &wave, &axisNo, &unit, &ctrl, name);
    // Only the end of the file counts as failure; fields that did not match keep their 0.
    if (fields == EOF) {
        return FALSE;
    }
    // An empty name is written as a blank, which leaves the field's comma as
    // the first non-blank text.
    CString axisName(name);
    if (axisName == ",") {
        axisName.Empty();
    }
    // The result is not checked: an unknown type id leaves the item cleared, but the line still
    // counts as read.
    Create(channel, wave, CAxisNoInfo(axisNo, unit, axisName), typeId);
    return TRUE;
}
