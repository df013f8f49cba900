// plugins/firstnotch/strings.cpp
#include "plugins/firstnotch/strings.h"

#include "plugin_framework/string_ids.h"

namespace firstnotch {

namespace {

// Callers fill the placeholders by position, so an edited text must keep their number, order and
// types. With 120 and 2250 the range text reads 0又は120～2250, its leading line break setting it
// below the refused cell.
constexpr platform::strings::Entry kStrings[] = {
    {1, u8"初期ﾉｯﾁﾌｨﾙﾀの設定"},
    {IDS_FREQUENCY_RANGE, u8"\n0又は%d～%dの値を設定してください。"},
    {IDS_FILTERS_IN_USE, u8"%s軸: ﾌｨﾙﾀは既に設定されています｡"},
    {IDS_REFUSED_FREQUENCY, u8"%s軸: %s"},
    {IDS_UNWRITTEN_CELL, u8"%s %s  %s軸: %s"},
    {IDS_AXIS_INFO_FAILED, u8"NCからの軸情報取得に失敗しました｡"},
    {IDS_PARAMS_FAILED, u8"NCからのｻｰﾎﾞﾊﾟﾗﾒｰﾀ値取得に失敗しました｡"},
    {IDS_BEFORE_COLUMN, u8"%s軸\n変更前"},
    {IDS_AFTER_COLUMN, u8"\n変更後"},
    {IDS_AXIS_COLUMN, u8"%s軸"},
    {IDS_FREQUENCY_ROW, u8"ﾉｯﾁﾌｨﾙﾀの設定値"},
    {IDS_AXIS_NAME, u8"軸名称"},
    {IDS_NOTE, u8"※青字は変更ﾊﾟﾗﾒｰﾀです｡"},
    {IDS_GET, u8"取得する"},
    {IDS_SET, u8"設定する"},
    {IDS_RESTORE, u8"元に戻す"},
    {IDS_APPLY, u8"適用"},
    {IDS_CLOSE, u8"閉じる"},
    {IDS_AXIS_GROUP, u8"軸一覧"},
    {IDS_PARAM_GROUP, u8"関連ﾊﾟﾗﾒｰﾀ"},
};

}  // namespace

// The span views a constant array of static lifetime, so it stays valid without a copy.
std::span<const platform::strings::Entry> FirstNotchStrings() { return kStrings; }

}  // namespace firstnotch
