// plugins/probehub/strings.cpp
#include "plugins/probehub/strings.h"

namespace probehub {

namespace {

// Pairs each id from the header with its text, and ProbeHubStrings hands the table out as a view.
// Entries stand in no order of id: 61007 comes before 61004. The code that formats a text must
// pass the arguments its placeholders expect, in number, type and order. IDS_HINT_AXIS_NOT_ON_NC
// takes three, the list number, the axis name and the list number again, so list 1 and $1-V give
// "保存されていた軸1の$1-VはこのNCにありません｡軸1を選択してください｡". The tests compare many of these texts character for
// character, half-width kana included, so a reworded text has to change there too.
constexpr platform::strings::Entry kStrings[] = {
    {IDS_PLUGIN_NAME, u8"測定機能"},
    {IDS_ERR_WRITE_FILE, u8"E014 ﾌｧｲﾙに書き込めませんでした｡"},
    {IDS_NO_PROGRAM, u8"加工プログラムがありません"},
    {IDS_ASK_TRANSFER,
     u8"加工ﾌﾟﾛｸﾞﾗﾑをNCに転送します｡\n転送された加工ﾌﾟﾛｸﾞﾗﾑは"
     u8"MDIﾓｰﾄﾞにて運転(ﾃｽﾄ)可能です｡\n"
     u8"注意：多系統システムの場合、NC側で選択中の系統と対象"
     u8"軸の系統が同一であることを確認して下さい。"},
    {IDS_ASK_BUILD, u8"入力されたﾃﾞｰﾀを元に加工ﾌﾟﾛｸﾞﾗﾑを作成します｡"},
    {IDS_NO_AUTO_SCALE_MEMORY, u8"ｵｰﾄｽｹｰﾙの前回値が保持されていません｡\nｵｰﾄｽｹｰﾙをｵﾝに設定してください｡"},
    {IDS_NO_BASE_AXES, u8"NC側で平面を構成する基本軸ﾊﾟﾗﾒｰﾀが設定されていません｡適切な値を設定して下さい｡"},
    {IDS_PROGRAM_INCONSISTENT,
     u8"測定ﾌﾟﾛｸﾞﾗﾑとNCﾊﾟﾗﾒｰﾀの整合性がありません｡NCﾊﾟﾗﾒｰﾀ(Gｺｰﾄﾞ系列､AbsIncの設定)を確認してください｡"},
    {IDS_AXES_OTHER_SYSTEM,
     u8"測定対象軸に､異なる系統の軸を選択することはできません｡\n同じ系統の軸を選択してください｡"},
    {IDS_TAP_AXIS_NOT_XZ, u8"X軸､Z軸以外は選択できません｡"},
    {IDS_AXES_SAME, u8"測定対象軸に､同じ軸を選択することはできません｡\n異なる軸を選択してください｡"},
    {IDS_AXES_NOT_XYZ, u8"X軸､Y軸､Z軸以外は選択できません｡"},
    {IDS_RANGE_DWELL,
     u8"ﾄﾞｳｪﾙの値に不正な値が設定されている､もしくは未設定です"
     u8"｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_STROKE,
     u8"移動距離に不正な値が設定されている､もしくは未設定です"
     u8"｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_VELOCITY,
     u8"速度に不正な値が設定されている､もしくは未設定です｡"
     u8"\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_RADIUS,
     u8"半径に不正な値が設定されている､もしくは未設定です｡\n"
     u8"適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_REPEAT,
     u8"繰返し回数に不正な値が設定されている､もしくは未設定で"
     u8"す｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_SCREW,
     u8"ねじﾋﾟｯﾁに不正な値が設定されている､もしくは未設定です｡"
     u8"\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_SPIN,
     u8"主軸回転数に不正な値が設定されている､もしくは未設定です"
     u8"｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_RPOINT,
     u8"R点に不正な値が設定されている､もしくは未設定です｡\n適"
     u8"切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_SQUARE,
     u8"一辺距離に不正な値が設定されている､もしくは未設定です"
     u8"｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_DEPTH,
     u8"ねじ穴深さに不正な値が設定されている､もしくは未設定で"
     u8"す｡\n適切な値(%s～%s)を設定してください｡"},
    {IDS_RANGE_MCODE,
     u8"ﾌﾟﾛｸﾞﾗﾑｴﾝﾄﾞ "
     u8"Mに不正な値が設定されている､もしくは未設定です｡\n適切"
     u8"な値(%s～%s)を設定してください｡"},
    {IDS_SQUARE_CORNER_TOO_LARGE, u8"R付き半径が一辺距離をの半分を上回っています。"},
    {IDS_HINT_LINE, u8"%s: %s"},
    {IDS_HINT_CHOOSE_AXIS1, u8"軸1を選択してください｡"},
    {IDS_HINT_CHOOSE_AXIS2, u8"軸2を選択してください｡"},
    {IDS_HINT_SPECIAL_AXIS, u8"主軸･PLC軸の加工ﾌﾟﾛｸﾞﾗﾑは作成･送信しません｡"},
    {IDS_HINT_NOT_CONNECTED, u8"NCと接続されていません｡"},
    {IDS_HINT_NOT_SENT, u8"加工ﾌﾟﾛｸﾞﾗﾑを送信する設定ではありません｡"},
    {IDS_HINT_MAKE_PROGRAM, u8"加工ﾌﾟﾛｸﾞﾗﾑがありません｡作成してください｡"},
    {IDS_HINT_AXIS_NOT_ON_NC, u8"保存されていた軸%dの%sはこのNCにありません｡軸%dを選択してください｡"},
    {IDS_HINT_AXIS_NOT_FOR_TAP, u8"同期ﾀｯﾌﾟの軸%dはX軸かZ軸です(%sは選べません)｡"},
    {IDS_HINT_AXIS_NOT_IN_PLANE, u8"円弧･四角の軸%dはX軸､Y軸､Z軸です(%sは選べません)｡"},
    {IDS_HINT_AXIS2_OTHER_SYSTEM, u8"軸%dは軸1と同じ系統の軸です(%sは選べません)｡"},
    {IDS_HINT_NO_TAP_AXIS, u8"軸%dに選べるX軸､Z軸がありません｡"},
    {IDS_HINT_NO_PLANE_AXIS, u8"軸%dに選べる軸1と同じ系統のX軸､Y軸､Z軸がありません｡"},
    {IDS_HINT_PROGRAM_OTHER_AXES, u8"加工ﾌﾟﾛｸﾞﾗﾑは%sのものです｡作成し直してください｡"},
    {IDS_HINT_PROGRAM_OTHER_NC, u8"加工ﾌﾟﾛｸﾞﾗﾑは別のNCで作成されたものです｡作成し直してください｡"},
};

}  // namespace

// The span points straight at kStrings and copies nothing. The array has static storage, so the
// view stays valid for as long as this module is loaded, and a caller may keep it that long but no
// longer. The entry count comes from the array itself, so a new text needs only its id in the
// header and its row above.
std::span<const platform::strings::Entry> ProbeHubStrings() { return kStrings; }

}  // namespace probehub
