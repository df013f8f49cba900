// plugins/anysample/strings.cpp
#include "plugins/anysample/strings.h"

namespace anysample {

namespace {

// Keeps the plug-in's texts by id in a static table, so the span handed out stays valid.
constexpr platform::strings::Entry kStrings[] = {
    {1, u8"任意軌跡測定"},
    {215, u8"%s軸"},
    {216, u8"CH1とCH2の選択軸が同じです。\n違う軸を選択してください。"},
};

}  // namespace

std::span<const platform::strings::Entry> AnySampleStrings() { return kStrings; }

}  // namespace anysample
