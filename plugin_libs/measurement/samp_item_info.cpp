// plugin_libs/measurement/samp_item_info.cpp
#include "plugin_libs/measurement/samp_item_info.h"

#include "platform/archive.h"

namespace measure {

// Stores and loads the channel items through one routine, the archive's direction choosing the
// branch. Both branches must keep the same field order, since nothing in the stream labels the
// values.
CSampItemInfo::~CSampItemInfo() = default;

void CSampItemInfoAry::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int>(GetSize());
        for (INT_PTR i = 0; i < GetSize(); ++i) {
            const CSampItemInfo& item = GetAt(i);
            ar << item.m_iCheck << item.m_iAxis << item.m_iDataType << item.m_iChannel;
        }
        return;
    }
    int count = 0;
    ar >> count;
    // Checked before RemoveAll, so a negative count leaves the present items as they were.
    if (count < 0) throw CArchiveException(CArchiveException::badIndex);
    RemoveAll();
    for (int i = 0; i < count; ++i) {
        CSampItemInfo item;
        ar >> item.m_iCheck >> item.m_iAxis >> item.m_iDataType >> item.m_iChannel;
        Add(item);
    }
}

}  // namespace measure
