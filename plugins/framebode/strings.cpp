/*
 * Pairs the measurement's string ids with their Japanese texts and hands them out as one table,
 * which the plug-in's module lists together with the framework's shared texts.
 */
#include "plugins/framebode/strings.h"

#include "plugin_framework/string_ids.h"

namespace framebode {

namespace {

// IDS_PLUGIN_NAME is the framework's id, given this plug-in's own name here. The other ids come
// from strings.h, and a new one there needs its entry in this array.
constexpr platform::strings::Entry kStrings[] = {
    {framework::IDS_PLUGIN_NAME, u8"機械系周波数特性測定"},
    {IDS_BAD_AMOUNT, u8"加振量に不正な値が設定されています。\n適切な値（1 ～ 150 （整数））を設定して下さい。"},
    {IDS_END_TITLE, u8"測定結果"},
    {IDS_STORED_AMOUNT_OUT_OF_RANGE, u8"前回測定時の加振量が設定範囲外です｡\n加振量に初期値を設定します｡"},
    {IDS_TOO_HIGH, u8"ｻｰﾎﾞﾊﾟﾗﾒｰﾀに設定可能範囲よりも高い値を設定しようとしました｡"},
    {IDS_TOO_LOW, u8"ｻｰﾎﾞﾊﾟﾗﾒｰﾀに設定可能範囲よりも低い値を設定しようとしました｡"},
    {IDS_STOPPED, u8"測定が中止されました｡"},
    {IDS_BAD_DATA, u8"機械系周波数特性測定で得られたﾃﾞｰﾀが異常です｡"},
    {IDS_OUTPUT_TOO_SMALL, u8"機械系周波数特性測定時に得られた出力信号の振幅が小さすぎます｡"},
    {IDS_INPUT_TOO_SMALL, u8"機械系周波数特性測定時に得られた入力信号の振幅が小さすぎます｡"},
    {IDS_NOTCH_NO_EFFECT, u8"ﾉｯﾁﾌｨﾙﾀを設定してもﾋﾟｰｸが下がりませんでした｡"},
    {IDS_NO_DLL, u8"測定ｸﾗｽに必要なDLLが見つかりません｡"},
    {IDS_EMERGENCY_OR_RESET, u8"非常停止、またはﾘｾｯﾄが入力されました。\n測定を中止します。"},
    {IDS_MEASUREMENT_FAULT, u8"測定中に何らかの異常が発生しました｡\n測定を中止します｡"},
    {IDS_PROGRAM_NOT_RUN, u8"指定されたﾌﾟﾛｸﾞﾗﾑﾌｧｲﾙが実行できません｡"},
    {IDS_BAD_MEASUREMENT_SETTING, u8"測定用の設定に不適切なものがあります｡\n測定を中止します｡"},
    {IDS_QUIT_MEASUREMENT, u8"測定を終了しますか?"},
    {IDS_SELECT_TITLE, u8"測定項目の選択"},
};

}  // namespace

// The span stays valid after the return because the array has static storage.
std::span<const platform::strings::Entry> FrameBodeStrings() { return kStrings; }

}  // namespace framebode
