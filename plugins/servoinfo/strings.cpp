// plugins/servoinfo/strings.cpp
#include "plugins/servoinfo/strings.h"

namespace servoinfo {

namespace {

// Supplies the dialog texts by ID; ServoDialogStrings returns a view of this static table, not a
// copy. SV%03d pads the number, so 5 gives SV005.
constexpr platform::strings::Entry kStrings[] = {
    {IDS_PARAM_NUMBER, "SV%03d"},
    {IDS_ASK_DISCARD, "未保存のﾃﾞｰﾀが存在します｡\nこのまま終了するとﾃﾞｰﾀは破棄されます｡\nよろしいですか?"},
    {IDS_COLUMN_NUMBER, "No."},
    {IDS_COLUMN_ABBREVIATION, "略称"},
    {IDS_NC_TYPE_NOT_FOUND, "NCType Not Found"},
};

}  // namespace

std::span<const platform::strings::Entry> ServoDialogStrings() { return kStrings; }

}  // namespace servoinfo
