// plugin_libs/test_program_model/strings.cpp
#include "plugin_libs/test_program_model/strings.h"

namespace pathwriter {

namespace {

// Holds the Japanese texts of the program model and the wizard, and hands them out as one table of
// id and text. The entries are found by id, so their order here need not follow the numbers in
// strings.h. The axis and plane items are format texts whose %s takes the label, and must keep
// exactly that one placeholder. A \n inside a message starts a new line in it. The messages E016
// to E020 belong to ids 821 to 825, the errors of program generation. Texts are written as UTF-8,
// while the catalogue test compares a loaded one with CP932 bytes.
constexpr platform::strings::Entry kStrings[] = {
    {IDS_PLUGIN_CAPTION, u8"ﾌﾟﾛｸﾞﾗﾑ作成"},
    {IDS_MACHINE_CAPTION, u8"調整用加工ﾌﾟﾛｸﾞﾗﾑの作成"},
    {IDS_MACHINE_SUBTITLE, u8"初期設定"},
    {IDS_PROJECT_CAPTION, u8"ﾌﾟﾛｼﾞｪｸﾄ名の入力"},
    {IDS_PROJECT_SUBTITLE, u8"ﾌﾟﾛｼﾞｪｸﾄ名の入力又は選択"},
    {IDS_SELECT_TITLE, u8"加工ﾌﾟﾛｸﾞﾗﾑを作成する調整項目／軸の選択"},
    {IDS_SELECT_SUBTITLE, u8"加工ﾌﾟﾛｸﾞﾗﾑを作成する調整項目／軸の選択"},
    {IDS_AXIS_ITEM, u8"%s軸"},
    {IDS_GRID_POSITION, u8"位置"},
    {IDS_GRID_ORDER, u8"順番"},
    {IDS_HINT_STROKE, u8"開始位置から機械構成上設定可能なﾌﾙｽﾄﾛｰｸを設定してください｡"},
    {IDS_HINT_FEED, u8"切削送り速度を指定してください｡"},
    {IDS_HINT_DWELL_BOX, u8"ﾄﾞｳｪﾙを行う場合にﾁｪｯｸをしてください｡"},
    {IDS_HINT_DWELL, u8"ﾄﾞｳｪﾙ時間を設定してください｡"},
    {IDS_HINT_START_POSITION, u8"各軸の移動開始位置を設定してください｡"},
    {IDS_HINT_MOVE_ORDER, u8"各軸の移動順番を設定してください｡\n全軸同時に移動する場合は､移動順序にすべて同じ値を設定してください｡"},
    {IDS_HINT_PROGRAMS, u8"調整で使用する各加工ﾌﾟﾛｸﾞﾗﾑの内容を表示します｡"},
    {IDS_CONFIRM_TITLE, u8"完了"},
    {IDS_CONFIRM_SUBTITLE, u8"作成ﾌﾟﾛｸﾞﾗﾑの確認"},
    {IDS_ASK_REPLACE_PROGRAMS, u8"ﾌﾟﾛｸﾞﾗﾑを変更してもよろしいですか？"},
    {IDS_ASK_DISCARD_EDITS, u8"初期設定を変更すると作成中のﾌﾟﾛｸﾞﾗﾑの情報は破棄されます｡\n宜しいですか？"},
    {IDS_ASK_CANCEL, u8"作成を中断します｡\n作成中の情報を破棄して宜しいですか？"},
    {IDS_PROGRAMS_EXIST, u8"作成済みの調整用加工ﾌﾟﾛｸﾞﾗﾑが存在します｡\n作成済みの調整用加工ﾌﾟﾛｸﾞﾗﾑは上書き作成されます｡"},
    {IDS_HINT_SAMPLING_TIME, u8"ｻﾝﾌﾟﾘﾝｸﾞ時間を設定してください｡"},
    {IDS_PLANE_ITEM, u8"%s平面"},
    {IDS_HINT_RADIUS, u8"半径を設定してください｡"},
    {IDS_HINT_DIRECTION, u8"回転方向を選択してください｡"},
    {IDS_MACHINE_LATHE, u8"旋盤系"},
    {IDS_MACHINE_CENTRE, u8"ﾏｼﾆﾝｸﾞｾﾝﾀ系"},
    {IDS_TITLE_POSITION, u8"位置ﾙｰﾌﾟｹﾞｲﾝ調整"},
    {IDS_TITLE_TIME_CONSTANT, u8"時定数調整"},
    {IDS_TITLE_LOST_MOTION, u8"ﾛｽﾄﾓｰｼｮﾝ調整"},
    {IDS_TITLE_FEED_FORWARD, u8"VKX-FF調整"},
    {IDS_TITLE_LOST_MOTION3, u8"ﾛｽﾄﾓｰｼｮﾝﾀｲﾌﾟ3調整"},
    {IDS_TITLE_INERTIA_RATIO, u8"ｲﾅｰｼｬ比測定"},
    {IDS_TITLE_LOST_MOTION2, u8"ﾛｽﾄﾓｰｼｮﾝﾀｲﾌﾟ2調整"},
    {IDS_SUBTITLE_RAPID, u8"早送り(G00)"},
    {IDS_SUBTITLE_CUTTING, u8"切削送り(G01)"},
    {IDS_SUBTITLE_FIRST, u8"1回目"},
    {IDS_SUBTITLE_SECOND, u8"2回目"},
    // The framework's program titles, held here as well: the catalogue names its
    // programs by them where PathWriter's table stands alone.
    {framework::IDS_PROGRAM_REFERENCE_MOVE, u8"基準位置移動"},
    {framework::IDS_PROGRAM_AFTER_INTERP, u8"往復方向(補間後)"},
    {framework::IDS_PROGRAM_BEFORE_INTERP, u8"往復方向(補間前)"},
    {framework::IDS_PROGRAM_AFTER_INTERP_DWELL, u8"往復方向(補間後･ﾄﾞｳｪﾙあり)"},
    {framework::IDS_PROGRAM_AFTER_INTERP_NO_DWELL, u8"往復方向(補間後･ﾄﾞｳｪﾙ無)"},
    {framework::IDS_PROGRAM_PLUS, u8"+方向移動"},
    {framework::IDS_PROGRAM_MINUS, u8"-方向移動"},
    {framework::IDS_PROGRAM_NO_DWELL, u8"ﾄﾞｳｪﾙなし"},
    {framework::IDS_PROGRAM_DWELL, u8"ﾄﾞｳｪﾙあり"},
    {IDS_PROGRAM_CIRCLE, u8"真円"},
    {IDS_ERR_WRITE_FILE, u8"E014 ﾌｧｲﾙに書き込めませんでした｡"},
    {IDS_ERR_POSITION, u8"E016 位置の値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_FEED, u8"E017 速度の値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_DWELL, u8"E018 ﾄﾞｳｪﾙの値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_STROKE, u8"E019 ｽﾄﾛｰｸの値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_RADIUS, u8"E020 半径の値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_NO_PART_SYSTEM, u8"系統が存在しません。"},
};

}  // namespace

// Returns a view of the static table and copies nothing, so it stays valid for the whole run and
// the caller must not free it. The length comes from the array itself; a new entry is included
// without a count to update. An id added to strings.h needs its entry in this table as well, or
// loading it from here finds no text.
std::span<const platform::strings::Entry> PathWriterStrings() { return kStrings; }

}  // namespace pathwriter
