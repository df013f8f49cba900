// host/model/strings.cpp
// The texts of the host's data classes.
#include "platform/string_table.h"

namespace {

constexpr platform::strings::Entry kStrings[] = {
    {61493, "差分(-)"},
    {61494, "速度変換"},
    {61495, "加速度変換"},
    {61521, "加工しない"},
    {61522, "位置ﾌｨｰﾄﾞﾊﾞｯｸ"},
    {61523, "位置指令"},
    {61524, "速度ﾌｨｰﾄﾞﾊﾞｯｸ(%s)"},
    {61525, "速度指令(%s)"},
    {61526, "電流ﾌｨｰﾄﾞﾊﾞｯｸ"},
    {61527, "電流指令"},
    {61528, "制御入力%d"},
    {61529, "制御出力%d"},
    {61530, "位置ﾄﾞﾙｰﾌﾟ"},
    {61531, "mm/min"},
    {61532, "inch/min"},
    {61533, "bit%1X"},
    {61534, "r/min"},
    {61535, "SAMPLING DATA"},
    {61537, "NC"},
    {61539, "%sms"},
    {61540, "%ss"},
    {61547, "deg/min"},
    {61548, "mm"},
    {61549, "inch"},
    {61550, "deg"},
    {61551, "um"},
    {61552, "minch"},
    {61553, "%"},
    {61576, "mm/s2"},
    {61577, "inch/s2"},
    {61578, "deg/s2"},
    {61581, "sec"},
    {61586, "mdeg"},
};

}  // namespace

AXIOTUNE_STRING_TABLE("Axiotune", kStrings)
