// plugins/backlash3/strings.cpp
#include "plugins/backlash3/strings.h"

namespace backlash3 {

namespace {

// The ids must match the IDS_ constants of strings.h. The levels lie in a row from
// IDS_FIRST_LEVEL, so combo index 2 is text 5032. Each %s is filled by position.
constexpr platform::strings::Entry kStrings[] = {
    {1, u8"ﾛｽﾄﾓｰｼｮﾝﾀｲﾌﾟ3調整"},
    {24, u8"ﾛｽﾄ/ﾄﾙｸ/－－"},
    {25, u8"ﾛｽﾄ/－－/－－"},
    {26, u8"－－/ﾄﾙｸ/－－"},
    {28, u8"%s平面"},
    {109, u8"調整用ﾌﾟﾛｸﾞﾗﾑ(%s,%s平面)"},
    {113, u8"追加"},
    {114, u8"変更"},
    {125, u8"調整項目"},
    {819, u8"E019 ﾛｽﾄﾓｰｼｮﾝﾀｲﾌﾟ3調整用の加工ﾌﾟﾛｸﾞﾗﾑが作成されていません｡"},
    {5030, u8"ﾚﾍﾞﾙ1(簡易調整)"},
    {5031, u8"ﾚﾍﾞﾙ2"},
    {5032, u8"ﾚﾍﾞﾙ3(標準)"},
    {5033, u8"ﾚﾍﾞﾙ4"},
    {5034, u8"ﾚﾍﾞﾙ5(精度重視)"},
    {9001, u8"ﾛｽﾄﾓｰｼｮﾝﾀｲﾌﾟ3調整は平面ごとに行います｡\n同じ系統の平面を構成する基本軸を2軸選択してください｡"},
    {9002, u8"\n%s平面: %s"},
    {9003,
     u8"機械補正の値をﾌｧｲﾙに保存できませんでした(ﾃﾞｨｽｸに空きがないか､書き込めません)｡上の値を控えてください｡\n%s"},
};

}  // namespace

// The span refers to the static table, so it stays valid for as long as the module is loaded.
std::span<const platform::strings::Entry> Backlash3Strings() { return kStrings; }

}  // namespace backlash3
