// plugin_libs/measurement/strings.cpp
#include "plugin_libs/measurement/strings.h"

namespace measure {

namespace {

// Holds the shared texts under the ids the header names, handed out as a view of this constant
// table, which stays valid for the whole run.
constexpr platform::strings::Entry kStrings[] = {
    {133, u8"測定結果"},
    {832, u8"測定ｸﾗｽに必要なDLLが見つかりません｡"},
    {841, u8"非常停止、またはﾘｾｯﾄが入力されました。\n測定を中止します。"},
    {842, u8"測定中に何らかの異常が発生しました｡\n測定を中止します｡"},
    {940, u8"測定中にNCから応答がなくなったため､\nｻﾝﾌﾟﾘﾝｸﾞを中断し､測定を終了しました｡"},
    {941, u8"測定ではﾊﾟﾗﾒｰﾀを変更していません｡\nNCとの通信が戻ってから測定し直してください｡"},
    {3003, u8"測定を終了しますか?"},
};

}  // namespace

std::span<const platform::strings::Entry> Strings() { return kStrings; }

}  // namespace measure
