// plugins/pathwriter/strings.cpp
#include "plugins/pathwriter/strings.h"

namespace pathwriter {

namespace {

// Each row ties an id to its UTF-8 text. The E number is part of the text and not derived from the
// id: IDS_ERR_POSITION is 821 and shows E016. Wording, half-width kana and line breaks are
// compared literally by the wizard tests, so a changed text needs its test changed too. An id
// added to the header needs a row here to have a text in this table.
constexpr platform::strings::Entry kStrings[] = {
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
    {IDS_PROGRAM_REFERENCE_MOVE, u8"基準位置移動"},
    {IDS_PROGRAM_AFTER_INTERP, u8"往復方向(補間後)"},
    {IDS_PROGRAM_BEFORE_INTERP, u8"往復方向(補間前)"},
    {IDS_PROGRAM_AFTER_INTERP_DWELL, u8"往復方向(補間後･ﾄﾞｳｪﾙあり)"},
    {IDS_PROGRAM_AFTER_INTERP_NO_DWELL, u8"往復方向(補間後･ﾄﾞｳｪﾙ無)"},
    {IDS_PROGRAM_PLUS, u8"+方向移動"},
    {IDS_PROGRAM_MINUS, u8"-方向移動"},
    {IDS_PROGRAM_NO_DWELL, u8"ﾄﾞｳｪﾙなし"},
    {IDS_PROGRAM_DWELL, u8"ﾄﾞｳｪﾙあり"},
    {IDS_PROGRAM_CIRCLE, u8"真円"},
    {IDS_ERR_WRITE_FILE, u8"E014 ﾌｧｲﾙに書き込めませんでした｡"},
    {IDS_ERR_POSITION, u8"E016 位置の値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_FEED, u8"E017 速度の値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_DWELL, u8"E018 ﾄﾞｳｪﾙの値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_STROKE, u8"E019 ｽﾄﾛｰｸの値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
    {IDS_ERR_RADIUS, u8"E020 半径の値が不正です｡\nﾌﾟﾛｸﾞﾗﾑが作成できませんでした｡"},
};

}  // namespace

// The span points at the constant array, which lives as long as the module, so callers may keep
// it.
std::span<const platform::strings::Entry> PathWriterStrings() { return kStrings; }

}  // namespace pathwriter
