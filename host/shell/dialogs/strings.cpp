// host/shell/dialogs/strings.cpp
// The texts of the host's dialogs. The library's own table belongs to the data
// model, so the dialogs keep theirs under a name of its own.
#include "host/shell/dialogs/dialog_support.h"
#include "platform/string_table.h"

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {61466, u8"ｸﾞﾗﾌﾃﾞｰﾀなし"},
    {61467, u8"描画領域"},
    {61468, u8"ﾌﾟﾛｯﾄ"},
    {61479, u8"無効な値が入力されています"},
    {61491, u8"A3版以前で保存したﾌｧｲﾙではこの機能を使用できません。"},
    {61514, u8"POINT"},
    {61515, u8"CIRCLE"},
    {61516, u8"CROSS"},
    {61517, u8"SQUARE"},
    {61518, u8"TRIANGLE"},
    {61519, u8"-"},
    {61536, u8"No.%d"},
    {61538, u8"CH%d  %s"},
    {61541, u8"No.%d～%dとｸﾞﾘｯﾄﾞ色をﾘｾｯﾄします。\nよろしいですか?"},
    {61542, u8"ﾃﾞﾌｫﾙﾄ設定にする"},
    {61544, u8"No.%d"},
    {61545, u8"無効な値が入力されています。"},
    {61546, u8"ﾘｾｯﾄ"},
    {61575, u8"No.1～8をﾃﾞﾌｫﾙﾄ設定にします。\n\nよろしいですか？\n"},
};

const platform::strings::Table& table() {
    static const platform::strings::Table instance("AxiotuneDialogs", {kStrings});
    return instance;
}

// Registered when the library is loaded, as every module's table is.
[[maybe_unused]] const platform::strings::Table& g_registered = table();

}  // namespace

namespace dialogs {

CString text(UINT id) {
    const std::string* found = table().find(id);
    return found != nullptr ? CString(*found) : CString();
}

}  // namespace dialogs
