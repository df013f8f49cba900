// host/model/document/doc_strings.cpp
#include "host/model/document/doc_strings.h"

#include "platform/codec.h"
#include "platform/message_box.h"

namespace document {
namespace {

struct DocText {
    UINT id;
    const char* text;  // UTF-8
};

// The file formats embed some of these texts, so they are part of the
// document file's bytes.
constexpr DocText kTexts[] = {
    {61451, "値の読み取りを行うｸﾞﾗﾌを選択して下さい"},
    {61453, "軸範囲設定を行うｸﾞﾗﾌを選択して下さい"},
    {61454, "保存するｸﾞﾗﾌを選択して下さい"},
    {61455, "ﾃﾞｰﾀを読み込む場所を選択して下さい"},
    {61456, "ﾌﾟﾛｯﾄﾃﾞｰﾀを読み込む場所を選択して下さい"},
    {61457, "ｸﾞﾗﾌ設定を行うｸﾞﾗﾌを選択して下さい"},
    {61462, "決定"},
    {61463, "ｷｬﾝｾﾙ"},
    {61464, "削除するｸﾞﾗﾌを選択して下さい"},
    {61469, "File Not Open!"},
    {61470, "IO.dll Not Found!"},
    {61471, "File is wrong!"},
    {61472, "表示可能なﾌﾟﾛｯﾄ数（MAX20件）を超えています"},
    {61473, "ReadData Error! :ReadGraphInfo()"},
    {61474, "ReadData Error! :ReadAxisInfo()"},
    {61477, "ReadData Error! :ReadCircleMem()"},
    {61478, "ReadData Error! :ReadGraphData()"},
    {61480, "(0:標準 1:片対数 2:真円 3:三次元)\n"},
    {61484, "m_iFftCycle"},
    {61485, "m_dCirAngle"},
    {61486, "ﾌﾟﾛｯﾄの削除を行うｸﾞﾗﾌを選択して下さい"},
    {61487, "値の読み取りを行うｸﾞﾗﾌを選択して下さい"},
    {61492, "保存するｸﾞﾗﾌを選択して下さい"},
    {61554, "No."},
    {61555, " - "},
    {61556, "A: "},
    {61557, "B: "},
    {61558, "B-A: "},
    {61559, "[sec]"},
    {61560, "(%s[Hz])"},
    {61561, "["},
    {61562, "]"},
    {61563, "  Data1: "},
    {61564, "  Data2: "},
    {61565, "  ValA : "},
    {61566, "  ValB : "},
    {61567, "  Max  : "},
    {61568, "  Min  : "},
    {61569, " ("},
    {61570, ")"},
    {61571, "  P-P  : "},
    {61572, "  Ave  : "},
    {61573, "  RMS  : "},
    {61579, "N/A"},
    {61588, " /div"},
    {61580, "ファイルの読み書きに失敗しました。"},
    {61589, "  Conv : "},
    {61600, "ﾌｧｲﾙに波形の情報がないため、波形を表示できません。"},
};

}  // namespace

CString doc_string(UINT id) {
    for (const DocText& t : kTexts) {
        if (t.id == id) {
            return CString(platform::codec::to_cp932(t.text));
        }
    }
    return CString();
}

void show_doc_message(UINT id, UINT icon) {
    AfxMessageBox(doc_string(id), MB_OK | icon);
}

}  // namespace document
