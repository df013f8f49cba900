// plugins/pathwriter/strings.cpp
#include "plugins/pathwriter/strings.h"

namespace pathwriter {

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {IDS_PLUGIN_CAPTION, "ﾌﾟﾛｸﾞﾗﾑ作成"},
    {IDS_MACHINE_CAPTION, "調整用加工ﾌﾟﾛｸﾞﾗﾑの作成"},
    {IDS_MACHINE_SUBTITLE, "初期設定"},
    {IDS_PROJECT_CAPTION, "ﾌﾟﾛｼﾞｪｸﾄ名の入力"},
    {IDS_PROJECT_SUBTITLE, "ﾌﾟﾛｼﾞｪｸﾄ名の入力又は選択"},
    {IDS_SELECT_TITLE, "加工ﾌﾟﾛｸﾞﾗﾑを作成する調整項目／軸の選択"},
    {IDS_SELECT_SUBTITLE, "加工ﾌﾟﾛｸﾞﾗﾑを作成する調整項目／軸の選択"},
    {IDS_AXIS_ITEM, "%s軸"},
    {IDS_GRID_POSITION, "位置"},
    {IDS_GRID_ORDER, "順番"},
    {IDS_HINT_STROKE, "開始位置から機械構成上設定可能なﾌﾙｽﾄﾛｰｸを設定してください｡"},
    {IDS_HINT_FEED, "切削送り速度を指定してください｡"},
    {IDS_HINT_DWELL_BOX, "ﾄﾞｳｪﾙを行う場合にﾁｪｯｸをしてください｡"},
    {IDS_HINT_DWELL, "ﾄﾞｳｪﾙ時間を設定してください｡"},
    {IDS_HINT_START_POSITION, "各軸の移動開始位置を設定してください｡"},
    {IDS_HINT_MOVE_ORDER, "各軸の移動順番を設定してください｡\n全軸同時に移動する場合は､移動順序にすべて同じ値を設定してください｡"},
    {IDS_HINT_PROGRAMS, "調整で使用する各加工ﾌﾟﾛｸﾞﾗﾑの内容を表示します｡"},
    {IDS_CONFIRM_TITLE, "完了"},
    {IDS_CONFIRM_SUBTITLE, "作成ﾌﾟﾛｸﾞﾗﾑの確認"},
    {IDS_ASK_REPLACE_PROGRAMS, "ﾌﾟﾛｸﾞﾗﾑを変更してもよろしいですか？"},
    {IDS_ASK_DISCARD_EDITS, "初期設定を変更すると作成中のﾌﾟﾛｸﾞﾗﾑの情報は破棄されます｡\n宜しいですか？"},
    {IDS_ASK_CANCEL, "作成を中断します｡\n作成中の情報を破棄して宜しいですか？"},
    {IDS_PROGRAMS_EXIST, "作成済みの調整用加工ﾌﾟﾛｸﾞﾗﾑが存在します｡\n作成済みの調整用加工ﾌﾟﾛｸﾞﾗﾑは上書き作成されます｡"},
    {IDS_HINT_SAMPLING_TIME, "ｻﾝﾌﾟﾘﾝｸﾞ時間を設定してください｡"},
    {IDS_PLANE_ITEM, "%s平面"},
    {IDS_HINT_RADIUS, "半径を設定してください｡"},
    {IDS_HINT_DIRECTION, "回転方向を選択してください｡"},
    {IDS_MACHINE_LATHE, "旋盤系"},
    {IDS_MACHINE_CENTRE, "ﾏｼﾆﾝｸﾞｾﾝﾀ系"},
    {IDS_TITLE_POSITION, "位置ﾙｰﾌﾟｹﾞｲﾝ調整"},
    {IDS_TITLE_TIME_CONSTANT, "時定数調整"},
    {IDS_TITLE_LOST_MOTION, "ﾛｽﾄﾓｰｼｮﾝ調整"},
    {IDS_TITLE_FEED_FORWARD, "VKX-FF調整"},
    {IDS_TITLE_LOST_MOTION3, "ﾛｽﾄﾓｰｼｮﾝﾀｲﾌﾟ3調整"},
    {IDS_TITLE_INERTIA_RATIO, "ｲﾅｰｼｬ比測定"},
    {IDS_TITLE_LOST_MOTION2, "ﾛｽﾄﾓｰｼｮﾝﾀｲﾌﾟ2調整"},
    {IDS_SUBTITLE_RAPID, "早送り(G00)"},
    {IDS_SUBTITLE_CUTTING, "切削送り(G01)"},
    {IDS_SUBTITLE_FIRST, "1回目"},
    {IDS_SUBTITLE_SECOND, "2回目"},
    {IDS_PROGRAM_REFERENCE_MOVE, "基準位置移動"},
    {IDS_PROGRAM_AFTER_INTERP, "往復方向(補間後)"},
    {IDS_PROGRAM_BEFORE_INTERP, "往復方向(補間前)"},
    {IDS_PROGRAM_AFTER_INTERP_DWELL, "往復方向(補間後･ﾄﾞｳｪﾙあり)"},
    {IDS_PROGRAM_AFTER_INTERP_NO_DWELL, "往復方向(補間後･ﾄﾞｳｪﾙ無)"},
    {IDS_PROGRAM_PLUS, "+方向移動"},
    {IDS_PROGRAM_MINUS, "-方向移動"},
    {IDS_PROGRAM_NO_DWELL, "ﾄﾞｳｪﾙなし"},
    {IDS_PROGRAM_DWELL, "ﾄﾞｳｪﾙあり"},
    {IDS_PROGRAM_CIRCLE, "真円"},
    {IDS_ERR_WRITE_FILE, "E014 ﾌｧｲﾙに書き込めませんでした｡"},
    {IDS_ERR_POSITION, "E016 位置の値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_FEED, "E017 速度の値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_DWELL, "E018 ﾄﾞｳｪﾙの値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_STROKE, "E019 ｽﾄﾛｰｸの値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_RADIUS, "E020 半径の値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_NO_PART_SYSTEM, "系統が存在しません。"},
};

}  // namespace

std::span<const platform::strings::Entry> PathWriterStrings() { return kStrings; }

}  // namespace pathwriter
