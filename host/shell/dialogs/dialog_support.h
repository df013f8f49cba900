// host/shell/dialogs/dialog_support.h
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/model/export.h"
#include "platform/message_box.h"
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"

class CGraphInfo;

// What the host's dialogs share: their texts, the answer to an invalid
// number and the reading of numeric fields.
namespace dialogs {

constexpr UINT kMsgInvalidValue = 61479;      // "無効な値が入力されています"
constexpr UINT kMsgInvalidAxisValue = 61545;  // the same, with a full stop

// A control's text written in UTF-8 in the source, as the CP932 the
// control declarations hold.
AXIOTUNE_API std::string cp932(const char* utf8);

// A text of the dialogs' string table (CP932); empty when it has none.
AXIOTUNE_API CString text(UINT id);
// The text of a string id formatted with printf arguments.
AXIOTUNE_API CString format_text(UINT id, ...);
// A message box with a text of the table.
AXIOTUNE_API int message(UINT id, UINT style = MB_OK);

// The value of a numeric field: the whole text (blanks around it aside) must
// be one number, so "1-2", "1.2.3" and "12abc" are no numbers.
AXIOTUNE_API std::optional<double> number(std::string_view text);
// A number of the axis settings: as above, and refused when a decimal point
// is followed by seven or more characters.
AXIOTUNE_API std::optional<double> axis_number(std::string_view text);

// A value cut to six decimals toward zero.
AXIOTUNE_API double cut6(double value);

// A double field of a dialog: loading writes "%.15g"; saving reads the text
// strictly and, when it is no number, answers with message 61479 and fails
// the exchange at the field.
AXIOTUNE_API void exchange_number(CDataExchange* pDX, UINT id, double& value);


// Scroll-bar codes of a page bar.
constexpr UINT kSbLineUp = 0;
constexpr UINT kSbLineDown = 1;
constexpr UINT kSbPageUp = 2;
constexpr UINT kSbPageDown = 3;
constexpr UINT kSbThumbPosition = 4;
// The page a scroll code leads to from page (position for a thumb move),
// kept within 0..last; other codes stay on page.
AXIOTUNE_API int scrolled_page(UINT code, int position, int page, int last);

// Ids of the dialogs' unnamed labels (group frames, captions of fields).
constexpr UINT kStaticBase = 0xF000;

// Puts an edited graph region back: it replaces the document's graph at its
// region number, goes to the plug-in and the graphs are redrawn.
AXIOTUNE_API void apply_graph_to_document(CGraphInfo& graph);

}  // namespace dialogs
