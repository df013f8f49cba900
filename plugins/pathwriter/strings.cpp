// plugins/pathwriter/strings.cpp
#include "plugins/pathwriter/strings.h"

namespace pathwriter {

namespace {

constexpr platform::strings::Entry kStrings[] = {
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
};

}  // namespace

std::span<const platform::strings::Entry> PathWriterStrings() { return kStrings; }

}  // namespace pathwriter
