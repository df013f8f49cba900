// host/model/strings.cpp
// The texts of the host's data classes.
#include "platform/string_table.h"

namespace {

// Pairs the string ids that the data classes load with their texts. Some entries are format
// patterns, and their placeholder must fit the argument passed: 61524 takes the unit text as %s,
// 61528 the control number as %d, and 61533 prints 12 as bitC.
constexpr platform::strings::Entry kStrings[] = {
    {61493, u8"差分(-)"},
    {61494, u8"速度変換"},
    {61495, u8"加速度変換"},
    {61521, u8"加工しない"},
    {61522, u8"位置ﾌｨｰﾄﾞﾊﾞｯｸ"},
    {61523, u8"位置指令"},
    {61524, u8"速度ﾌｨｰﾄﾞﾊﾞｯｸ(%s)"},
    {61525, u8"速度指令(%s)"},
    {61526, u8"電流ﾌｨｰﾄﾞﾊﾞｯｸ"},
    {61527, u8"電流指令"},
    {61528, u8"制御入力%d"},
    {61529, u8"制御出力%d"},
    {61530, u8"位置ﾄﾞﾙｰﾌﾟ"},
    {61531, u8"mm/min"},
    {61532, u8"inch/min"},
    {61533, u8"bit%1X"},
    {61534, u8"r/min"},
    {61535, u8"SAMPLING DATA"},
    {61537, u8"NC"},
    {61539, u8"%sms"},
    {61540, u8"%ss"},
    {61547, u8"deg/min"},
    {61548, u8"mm"},
    {61549, u8"inch"},
    {61550, u8"deg"},
    {61551, u8"um"},
    {61552, u8"minch"},
    {61553, u8"%"},
    {61576, u8"mm/s2"},
    {61577, u8"inch/s2"},
    {61578, u8"deg/s2"},
    {61581, u8"sec"},
    {61586, u8"mdeg"},
};

}  // namespace

AXIOTUNE_STRING_TABLE("Axiotune", kStrings)
