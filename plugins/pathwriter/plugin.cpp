// plugins/pathwriter/plugin.cpp
// The plug-in's module: its texts and its frame (its sheet and type code).
#include <memory>

#include "platform/string_table.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/pathwriter/program_sheet.h"
#include "plugins/pathwriter/strings.h"

namespace pathwriter {
namespace {

constexpr platform::strings::Entry kSheetStrings[] = {
    {1, u8"ﾌﾟﾛｸﾞﾗﾑ作成"},
    {2, u8"調整用加工ﾌﾟﾛｸﾞﾗﾑの作成"},
    {3, u8"初期設定"},
    {4, u8"ﾌﾟﾛｼﾞｪｸﾄ名の入力"},
    {5, u8"ﾌﾟﾛｼﾞｪｸﾄ名の入力又は選択"},
    {805, u8"E006 NCからの読込みに失敗しました｡"},
    {850, u8"ｵｰﾄﾁｭｰﾆﾝｸﾞ機能を有効にしてください。\n( NCﾊﾟﾗﾒｰﾀ #1164 KVT )\n#1164 KVTはNC再起動ﾊﾟﾗﾒｰﾀです(R5系のみ)"},
};

}  // namespace
}  // namespace pathwriter

AXIOTUNE_STRING_TABLE("PathWriter", pathwriter::kSheetStrings, pathwriter::PathWriterStrings(), framework::Strings())

std::unique_ptr<framework::CPluginFrame> framework::CreatePluginFrame() {
    return std::make_unique<framework::CWizardPluginFrame<pathwriter::CProgramSheet>>(framework::kPinPathWriter);
}
