// host/model/document/common_data_link.cpp
#include "host/model/document/common_data_link.h"

#include <algorithm>

#include "host/model/common_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/graph_mode_state.h"
#include "host/model/two_point_cursor.h"

namespace document {
namespace {
// Forwards the document code's file and text-view requests to the common data singleton, which is
// fetched anew for each call. The two classes hold none of the singleton's state, so a mode or
// page changed elsewhere shows in the next answer. Cursor indices are put in order on the way
// through.
CKVTCommonData& common() { return CKVTCommonData::GetInstatnce(); }
}  // namespace

bool CommonDataFileHost::IsTimeMode() const { return common().IsTimeMode(); }

void CommonDataFileHost::ChangeGraphMode(int mode) { common().ChangeGraphMode(mode); }

BOOL CommonDataFileHost::WriteKvtFile(FILE* file) { return common().WriteKvtFile(file); }

BOOL CommonDataFileHost::ReadKvtFile(FILE* file) { return common().ReadKvtFile(file); }

bool CommonDataFileHost::GetTempFileReadGraphData(CGraphInfo& graph) {
    return common().GetTempFileReadGraphData(graph.m_GraphData);
}

bool CommonDataFileHost::GetCursorRange(int& lower, int& higher) {
    if (!common().Is2PCursor()) {
        return false;
    }
    int a = 0;
    int b = 0;
    common().Get2PointCursorDrawer().GetCursorIndex(a, b);
    // The two cursors can stand in either order: indices 120 and 40 come out as lower 40 and
    // higher 120.
    lower = std::min(a, b);
    higher = std::max(a, b);
    return true;
}

int CommonDataFileHost::GetReadPlotNum(int plots) {
    const CKVTGraphModeState* state = common().GetCurrentGraphMode();
    // There is no mode object after ChangeGraphMode was given an unknown mode; -1 reports that
    // case.
    return state != nullptr ? state->GetReadPlotNum(plots) : -1;
}

int CommonDataTextSource::GetActivePage() const { return common().GetActiveGraphViewPages(); }

bool CommonDataTextSource::IsCtrlInOutType(int slot) const {
    return common().IsCtrlInOutType(slot);
}

LONG CommonDataTextSource::GetConvTypeID(int slot) const {
    return common().GetDrawSettingMng().GetConvTypeID(slot);
}

int CommonDataTextSource::IsDispMinMax() const {
    return common().GetDrawSettingMng().IsDispMinMax();
}

}  // namespace document
