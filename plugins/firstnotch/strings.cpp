// plugins/firstnotch/strings.cpp
#include "plugins/firstnotch/strings.h"

namespace firstnotch {

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {1, "初期ﾉｯﾁﾌｨﾙﾀの設定"},
    {IDS_FREQUENCY_RANGE, "\n0又は%d～%dの値を設定してください。"},
    {IDS_FILTERS_IN_USE, "%s軸: ﾌｨﾙﾀは既に設定されています｡"},
    {IDS_AXIS_INFO_FAILED, "NCからの軸情報取得に失敗しました｡"},
    {IDS_PARAMS_FAILED, "NCからのｻｰﾎﾞﾊﾟﾗﾒｰﾀ値取得に失敗しました｡"},
    {IDS_BEFORE_COLUMN, "%s軸\n変更前"},
    {IDS_AFTER_COLUMN, "\n変更後"},
    {IDS_AXIS_COLUMN, "%s軸"},
    {IDS_FREQUENCY_ROW, "ﾉｯﾁﾌｨﾙﾀの設定値"},
    {IDS_AXIS_NAME, "軸名称"},
    {IDS_ASK_RESTORE, "ﾊﾟﾗﾒｰﾀを調整前に戻します｡よろしいですか?"},
    {IDS_ASK_APPLY, "ﾊﾟﾗﾒｰﾀを表示中の調整後ﾊﾟﾗﾒｰﾀに書き換えます｡よろしいですか?"},
    {IDS_NOTE, "※青字は変更ﾊﾟﾗﾒｰﾀです｡"},
    {IDS_GET, "取得する"},
    {IDS_SET, "設定する"},
    {IDS_RESTORE, "元に戻す"},
    {IDS_APPLY, "適用"},
    {IDS_CLOSE, "閉じる"},
    {IDS_AXIS_GROUP, "軸一覧"},
    {IDS_PARAM_GROUP, "関連ﾊﾟﾗﾒｰﾀ"},
};

}  // namespace

std::span<const platform::strings::Entry> FirstNotchStrings() { return kStrings; }

}  // namespace firstnotch
