// host/model/document/doc_strings.cpp
#include "host/model/document/doc_strings.h"

#include "platform/codec.h"
#include "platform/message_box.h"

namespace document {
namespace {

// Keeps the document's texts in one constant table keyed by numeric id. A lookup walks the table
// and builds a new string on each call, and the message function passes the string it finds to a
// message box. The table is read-only, so nothing has to be set up before the first call.
struct DocText {
    UINT id;
    const char8_t* text;
};

// The file formats embed some of these texts, so they are part of the
// document file's bytes.
constexpr DocText kTexts[] = {
    {61451, u8"値の読み取りを行うｸﾞﾗﾌを選択して下さい"},
    {61453, u8"軸範囲設定を行うｸﾞﾗﾌを選択して下さい"},
    {61454, u8"保存するｸﾞﾗﾌを選択して下さい"},
    {61455, u8"ﾃﾞｰﾀを読み込む場所を選択して下さい"},
    {61456, u8"ﾌﾟﾛｯﾄﾃﾞｰﾀを読み込む場所を選択して下さい"},
    {61457, u8"ｸﾞﾗﾌ設定を行うｸﾞﾗﾌを選択して下さい"},
    {61462, u8"決定"},
    {61463, u8"ｷｬﾝｾﾙ"},
    {61464, u8"削除するｸﾞﾗﾌを選択して下さい"},
    {61469, u8"File Not Open!"},
    {61470, u8"IO.dll Not Found!"},
    {61471, u8"File is wrong!"},
    {61472, u8"表示可能なﾌﾟﾛｯﾄ数（MAX20件）を超えています"},
    {61473, u8"ReadData Error! :ReadGraphInfo()"},
    {61474, u8"ReadData Error! :ReadAxisInfo()"},
    {61477, u8"ReadData Error! :ReadCircleMem()"},
    {61478, u8"ReadData Error! :ReadGraphData()"},
    {61480, u8"(0:標準 1:片対数 2:真円 3:三次元)\n"},
    {61484, u8"m_iFftCycle"},
    {61485, u8"m_dCirAngle"},
    {61486, u8"ﾌﾟﾛｯﾄの削除を行うｸﾞﾗﾌを選択して下さい"},
    {61487, u8"値の読み取りを行うｸﾞﾗﾌを選択して下さい"},
    {61492, u8"保存するｸﾞﾗﾌを選択して下さい"},
    {61554, u8"No."},
    {61555, u8" - "},
    {61556, u8"A: "},
    {61557, u8"B: "},
    {61558, u8"B-A: "},
    {61559, u8"[sec]"},
    {61560, u8"(%s[Hz])"},
    {61561, u8"["},
    {61562, u8"]"},
    {61563, u8"  Data1: "},
    {61564, u8"  Data2: "},
    {61565, u8"  ValA : "},
    {61566, u8"  ValB : "},
    {61567, u8"  Max  : "},
    {61568, u8"  Min  : "},
    {61569, u8" ("},
    {61570, u8")"},
    {61571, u8"  P-P  : "},
    {61572, u8"  Ave  : "},
    {61573, u8"  RMS  : "},
    {61579, u8"N/A"},
    {61588, u8" /div"},
    {61580, u8"ファイルの読み書きに失敗しました。"},
    {61589, u8"  Conv : "},
    {61600, u8"ﾌｧｲﾙに波形の情報がないため、波形を表示できません。"},
    {61601, u8"ﾒﾓﾘが不足しているため、ﾌｧｲﾙを開けませんでした。"},
    {61950, u8"%ld行目の値「%s」は数値として読めないため、ﾌｧｲﾙを開けませんでした。"},
    {61951, u8"%ld行目の値の数（%d個）が前の行（%d個）と合わないため、ﾌｧｲﾙを開けませんでした。"},
};

}  // namespace

// Returns the first row whose id matches, so row order does not matter (61588 stands before 61580)
// while ids stay unique. Texts with placeholders, such as 61950, come back unformatted, and the
// caller has to fill them in.
CString doc_string(UINT id) {
    for (const DocText& t : kTexts) {
        if (t.id == id) {
            return CString(t.text);
        }
    }
    // An unknown id is not reported; through show_doc_message it would give a box without text.
    return CString();
}

// The icon flag is combined with MB_OK; the default of 0 adds none. The box's answer is dropped.
void show_doc_message(UINT id, UINT icon) {
    AfxMessageBox(doc_string(id), MB_OK | icon);
}

}  // namespace document
