// plugins/backlash3/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace backlash3 {

constexpr UINT IDS_PLANE_CAPTION = 28;  // "%s平面" of "X,Y"
constexpr UINT IDS_PLANE_PROGRAM_CAPTION = 109;  // "調整用ﾌﾟﾛｸﾞﾗﾑ(%s,%s平面)"
constexpr UINT IDS_ITEMS_COLUMN = 125;
constexpr UINT IDS_NO_LMC3_PROGRAMS = 819;
constexpr UINT IDS_FIRST_LEVEL = 5030;
constexpr UINT IDS_CHOOSE_TWO_PLANE_AXES = 9001;
constexpr UINT IDS_PLANE_WITH_PROGRAMS = 9002;
constexpr UINT IDS_COMPENSATION_NOT_KEPT = 9003;  // "…(%s)…": the save file

// The Backlash3 plug-in's own texts; the plug-in and its tests list them in
// their string table before the shared lost-motion and framework texts.
std::span<const platform::strings::Entry> Backlash3Strings();

}  // namespace backlash3
