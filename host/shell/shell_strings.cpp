// host/shell/shell_strings.cpp
// The texts of the main program's windows.
#include "host/shell/shell_strings.h"

#include "platform/string_table.h"

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {128, u8"Axiotune"},
    {2000, u8"ﾌｧｲﾙ書き込みに失敗しました。\nﾃﾞｨｽｸ空き容量または書き込み権限があるかを確認してください。"},
    {2001, u8"Windows XP(SP3以降)で実行してください。\n"},
    {61488, u8"▲"},
    {61489, u8"▼"},
    {61543, u8"MS Pｺﾞｼｯｸ"},
};

const platform::strings::Table& table() {
    static const platform::strings::Table instance("AxiotuneShell", {kStrings});
    return instance;
}

// Registered when the library is loaded, as every module's table is.
[[maybe_unused]] const platform::strings::Table& g_registered = table();

}  // namespace

namespace shell {

CString load_text(UINT id) {
    const std::string* text = table().find(id);
    return text != nullptr ? CString(*text) : CString();
}

}  // namespace shell
