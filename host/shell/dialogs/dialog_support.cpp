// host/shell/dialogs/dialog_support.cpp
#include "host/shell/dialogs/dialog_support.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "graph/graph_info.h"
#include "host/model/host_hooks.h"
#include "platform/codec.h"
#include "platform/number_text.h"

namespace dialogs {

std::string cp932(const char* utf8) { return platform::codec::to_cp932(utf8); }

CString format_text(UINT id, ...) {
    const CString fmt = text(id);
    va_list args;
    va_start(args, id);
    CString out;
    out.FormatV(fmt.GetString(), args);
    va_end(args);
    return out;
}

int message(UINT id, UINT style) { return AfxMessageBox(text(id).GetString(), style); }

std::optional<double> number(std::string_view text) { return platform::numtext::parse_double(text); }

std::optional<double> axis_number(std::string_view text) {
    const std::size_t point = text.find('.');
    // The count covers everything after the first point, so an exponent counts too: "1.234567" has
    // six characters and goes on to number(), "1.2345e10" also has seven and is refused.
    if (point != std::string_view::npos && text.size() - point - 1 >= 7) return std::nullopt;
    return number(text);
}

double cut6(double value) {
    if (!std::isfinite(value)) return value;
    const double whole = std::trunc(value);
    // Only the fraction is scaled, so a large whole part is never multiplied. For -1.23456789 the
    // whole is -1, the scaled fraction -234567.89 is cut to -234567, and the result is -1.234567.
    return whole + std::trunc((value - whole) * 1000000.0) / 1000000.0;
}

void exchange_number(CDataExchange* pDX, UINT id, double& value) {
    if (!pDX->Active()) return;
    CDialogLogic& dialog = *pDX->m_pDlgWnd;
    if (!pDX->m_bSaveAndValidate) {
        dialog.SetDlgItemText(id, platform::numtext::format("%.15g", value).c_str());
        return;
    }
    const std::optional<double> read = number(dialog.Controls().GetText(id).view());
    // The caller's value is assigned only after a successful read, so a rejected text leaves it as
    // it was.
    if (!read) {
        message(kMsgInvalidValue);
        pDX->Fail(id);
        return;
    }
    value = *read;
}

int scrolled_page(UINT code, int position, int page, int last) {
    switch (code) {
    case kSbLineUp:
    case kSbPageUp:
        --page;
        break;
    case kSbLineDown:
    case kSbPageDown:
        ++page;
        break;
    case kSbThumbPosition:
        page = position;
        break;
    default:
        break;
    }
    // Stepping up from page 0 gives -1 and comes back as 0; a thumb position of 9 with last 3
    // gives 3. last must not be negative.
    return std::clamp(page, 0, last);
}

void apply_graph_to_document(CGraphInfo& graph) {
    model::HostHooks& hooks = model::host_hooks();
    const int index = graph.GetRgnNo();
    if (CGraphInfo* kept = hooks.GetDocGraph(index); kept != nullptr) *kept = graph;
    // The plug-in gets the graph even when the document keeps none at that index; the redraw comes
    // last, after both have been given the new values.
    hooks.PluginSetGraphInfo(graph, index);
    hooks.PluginRedrawGraphs();
}


}  // namespace dialogs
