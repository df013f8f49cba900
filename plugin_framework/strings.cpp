// plugin_framework/strings.cpp
#include "plugin_framework/strings.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "kvtif/kvtif.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/servo_param_names.h"

namespace framework {

namespace {

// Holds the framework's texts by id and builds the messages that pages and boxes show from them.
// Strings joins this table with the servo parameter descriptions, LoadText fetches one text by id,
// and the other functions format or extend what LoadText gives. Rows with specifiers are
// printf-style templates: their order and types must agree with the arguments at the place of use,
// so "SV%03d" with 7 gives SV007. In such rows a literal percent sign is written "%%", which
// Format reduces to one.
constexpr platform::strings::Entry kStrings[] = {
    {19, u8"速度ﾙｰﾌﾟ\nｹﾞｲﾝ調整"},
    {22, u8"時定数\n調整"},
    {23, u8"軸\n補間"},
    {24, u8"実行"},
    {25, u8"%s軸"},
    {32, u8"%s軸\n調整前"},
    {33, u8"\n調整後"},
    {34, u8"SV%03d"},
    {103, u8"○"},
    {109, u8"調整用ﾌﾟﾛｸﾞﾗﾑ(%s軸)"},
    {137, u8"周波数特性測定時に得られた出力信号の振幅が小さすぎます｡\nﾊﾟﾗﾒｰﾀを調整前に戻して終了します｡"},
    {146, u8"加減速\nﾓｰﾄﾞ"},
    {149, u8"時定数調整\n補間後 /補間後  /補間前 /補間前\n 早送り  切削送り  早送り   切削送り"},
    {150, u8"--"},
    {151, u8"○"},
    {152, u8"/"},
    {153, u8"位置ﾙｰﾌﾟ\nｹﾞｲﾝ調整"},
    {154, u8"位置ﾙｰﾌﾟｹﾞｲﾝ調整\n補間後 /補間後  /補間前 /補間前\n 早送り  切削送り  早送り   切削送り"},
    {800, u8"E001 NCとの接続ができませんでした｡"},
    {913, u8"この経路のｱﾄﾞﾚｽは別のﾌﾟﾛｸﾞﾗﾑ(他のﾕｰｻﾞｰのもの)が使っています｡\n接続しません｡このﾕｰｻﾞｰのNCが動いているか確かめてください｡"},
    {801, u8"E002 通信できませんでした｡"},
    {802, u8"E003 ﾌｧｲﾙの読込みに失敗しました｡"},
    {803, u8"E004 ﾌｧｲﾙの保存に失敗しました｡"},
    {804, u8"E005 入力値が不正です｡"},
    {805, u8"E006 NCからの読込みに失敗しました｡"},
    {806, u8"E007 NCへの書込みに失敗しました｡"},
    {807, u8"E008 位置ﾙｰﾌﾟｹﾞｲﾝ調整用の加工ﾌﾟﾛｸﾞﾗﾑが作成されていません｡"},
    {808, u8"E009 時定数調整用の加工ﾌﾟﾛｸﾞﾗﾑが作成されていません｡"},
    {812, u8"E011 調整中にｴﾗｰが発生しました｡ﾊﾟﾗﾒｰﾀを調整前に戻します｡"},
    {912, u8"E011 調整中にｴﾗｰが発生しました｡NCとの通信が戻るのを待ってﾊﾟﾗﾒｰﾀを調整前に戻します｡"},
    {814, u8"E012 %s軸の加工ﾌﾟﾛｸﾞﾗﾑが作成されていません｡"},
    {816, u8"E013 調整用ﾌﾟﾛｸﾞﾗﾑが作成されていません｡"},
    {820, u8"E021 保存するﾊﾟﾗﾒｰﾀ情報がありません｡"},
    {910, u8"%s軸 %s: %s"},
    {911, u8"\n%s～%sの値を設定してください。"},
    {826, u8"同期軸は選択できません｡(%s軸)"},
    {829, u8"ｱﾝﾌﾟ未接続軸は選択できません｡(%s軸)"},
    {830, u8"NCにﾌﾟﾛｸﾞﾗﾑ保持用の空き領域がありません｡"},
    {831, u8"KVTIF.DLLの初期化に失敗しました｡"},
    {833, u8"ﾒﾓﾘﾓｰﾄﾞに設定してください｡( 系統 %d )"},
    {837, u8"MDIﾓｰﾄﾞに設定してください｡( 系統 %d )"},
    {838, u8"ﾃｽﾄが中断されました｡"},
    {839, u8"選択したﾌﾟﾛｼﾞｪｸﾄ内容とNCﾊﾟﾗﾒｰﾀの整合性がありません｡\nNCﾊﾟﾗﾒｰﾀ(Gｺｰﾄﾞ系列,AbsIncの設定)を確認してください｡"},
    {845, u8"測定対象軸の設定に不適切なものがあります｡\n測定対象軸に初期値を設定します｡"},
    {850, u8"ｵｰﾄﾁｭｰﾆﾝｸﾞ機能を有効にしてください。\n( NCﾊﾟﾗﾒｰﾀ #1164 KVT )\n#1164 KVTはNC再起動ﾊﾟﾗﾒｰﾀです(R5系のみ)"},
    {851, u8"ｻﾝﾌﾟﾘﾝｸﾞﾃﾞｰﾀ出力を有効にしてください。\n( NCﾊﾟﾗﾒｰﾀ #1224 aux08 bit0 )"},
    {855, u8"ｵｰﾄﾁｭｰﾆﾝｸﾞ機能を無効にしてください。\n( NCﾊﾟﾗﾒｰﾀ #1164 KVT )\n#1164 KVTはNC再起動ﾊﾟﾗﾒｰﾀです(R5系のみ)"},
    {856, u8"NCと通信中に何らかのｴﾗｰが発生しました。"},
    {858, u8"ｻﾝﾌﾟﾘﾝｸﾞ終了処理に失敗しました。\n運転を停止し、OKﾎﾞﾀﾝを押してください。"},
    {860, u8"ﾌﾟﾛｸﾞﾗﾑがMｺｰﾄﾞの行と\"%%\"の行で終わっていません｡%d行目: ﾌﾟﾛｸﾞﾗﾑの最後のﾌﾞﾛｯｸにMｺｰﾄﾞ(M30など)がありません｡\n%s"},
    {864, u8"ｺﾒﾝﾄの\"(\"が\")\"で閉じていません｡"},
    {865, u8"\"%s\"で始まるﾜｰﾄﾞはありません｡"},
    {866, u8"%sの後に数値がありません｡"},
    {867, u8"%sの値が範囲外です｡"},
    {868, u8"Mｺｰﾄﾞは符号と小数点のない整数で書いてください｡"},
    {869, u8"\",\"の後に書けるのは数値のある\"R\"だけです｡"},
    // Putting parameters back, and writing them, with the NC gone.
    {870, u8"NCから応答がありません｡\nNCとの通信が戻るのを待っています｡"},
    {871, u8"NCから応答がありません｡\n[再試行]でさらに待ちます｡[ｷｬﾝｾﾙ]でﾊﾟﾗﾒｰﾀを戻すのをあきらめます｡"},
    {872, u8"次のﾊﾟﾗﾒｰﾀを調整前の値に戻せませんでした｡\n手動で設定し直してください｡\n(軸  ﾊﾟﾗﾒｰﾀ  NCの値 -> 調整前の値)\n%s"},
    {873, u8"次のﾊﾟﾗﾒｰﾀをNCに書き込めませんでした｡\n(軸  ﾊﾟﾗﾒｰﾀ  NCの値 -> 書込む値)\n%s"},
    {874, u8"%s  %s  %s -> %d"},
    {875, u8"不明"},
    {876, u8"(未確認)"},
    {877, u8"機械補正"},
    {878, u8"NCとの通信が戻り､ﾊﾟﾗﾒｰﾀを調整前の値に戻しました｡"},
    {879, u8"※ﾊﾟﾗﾒｰﾀは調整前の値に戻しました｡以下の結果はNCに設定されていません｡"},
    {880, u8"ﾃｽﾄ運転がNCのｱﾗｰﾑで停止しました｡\n%s"},
    {881, u8"※一部のﾊﾟﾗﾒｰﾀを調整前の値に戻せませんでした｡以下の結果がNCに設定されているとは限りません｡"},
    {883, u8"運転がNCのｱﾗｰﾑで停止しました｡\n%s"},
    {920, u8"NCがﾊﾟﾗﾒｰﾀの値を保存できませんでした｡"},
    {921, u8"ﾊﾟｿｺﾝのﾃﾞｨｽｸに空き容量がないため､ｻﾝﾌﾟﾘﾝｸﾞﾃﾞｰﾀを取得できませんでした｡\nﾃﾞｨｽｸの空き容量を確保してください｡"},
    {884, u8"ｻｲｸﾙｽﾀｰﾄが5分以内に押されませんでした(ﾀｲﾑｱｳﾄ)｡"},
    {896, u8"ﾌﾟﾛｸﾞﾗﾑがMｺｰﾄﾞの行と\"%%\"の行で終わっていません｡%d行目で終わり､最後に\"%%\"の行がありません｡途中で切れたﾌｧｲﾙは使えません｡\n%s"},
    {897, u8"ﾌﾟﾛｸﾞﾗﾑにNCが読めないﾌﾞﾛｯｸがあります｡%d行目: %s\n%s"},
    {898, u8"ﾌﾟﾛｸﾞﾗﾑがMｺｰﾄﾞの行と\"%%\"の行で終わっていません｡%d行目の\"%%\"までにｺｰﾄﾞの行がありません｡\n%s"},
    {899, u8"ﾌﾟﾛｸﾞﾗﾑがMｺｰﾄﾞの行と\"%%\"の行で終わっていません｡%d行目: ﾌﾟﾛｸﾞﾗﾑの最後のﾌﾞﾛｯｸにMｺｰﾄﾞ(M30など)がありません(NCは%d行目の\"%%\"で読むのをやめます)｡\n%s"},
    {3000, u8"加工ﾌﾟﾛｸﾞﾗﾑをNCに転送します｡\n転送された加工ﾌﾟﾛｸﾞﾗﾑはMDIﾓｰﾄﾞにて運転(ﾃｽﾄ)可能です｡\n注意：多系統システムの場合、NC側で選択中の系統と対象軸の系統が同一であることを確認して下さい。"},
    {3002, u8"調整を終了しますか?"},
    {3004, u8"調整後のﾊﾟﾗﾒｰﾀが変更されています｡\n適用せずに終了しますか?"},
    {3007, u8"ﾌﾟﾛｸﾞﾗﾑが変更されています。保存しますか?"},
    {3100, u8"調整の準備を行っています｡"},
    {3101, u8"測定準備中です。"},
    {3102, u8"調整の準備が完了しました。\nｻｲｸﾙｽﾀｰﾄを実行すると調整が開始されます。\n注意：多系統システムの場合、NC側で選択中の系統と対象軸の系統が同一であることを確認して下さい。"},
    {3103, u8"測定を開始します。\n自動起動ﾎﾞﾀﾝを押して下さい。\n注意：多系統システムの場合、NC側で選択中の系統と対象軸の系統が同一であることを確認して下さい。"},
    {3104, u8"ﾃﾞｰﾀのｻﾝﾌﾟﾘﾝｸﾞ中です。"},
    {3105, u8"測定中です。"},
    {3106, u8"ﾃﾞｰﾀの解析中です。\nﾊﾟﾗﾒｰﾀの変更を行います｡"},
    {3108, u8"調整が完了しました。\n｢次へ｣をｸﾘｯｸしてください｡"},
    {3109, u8"測定が完了しました。\n「閉じる」ﾎﾞﾀﾝをｸﾘｯｸしてください｡"},
    {3111, u8"調整中にｴﾗｰが発生しました｡\nﾊﾟﾗﾒｰﾀを調整前に戻し､調整を中止します｡"},
    {3113, u8"測定中にｴﾗｰが発生しました｡\n測定を中止します｡"},
    {3114, u8"ﾊﾟﾗﾒｰﾀを調整前に戻します｡よろしいですか?"},
    {3116, u8"ﾊﾟﾗﾒｰﾀを表示中の調整後ﾊﾟﾗﾒｰﾀに書き換えます｡よろしいですか?"},
    {5000, u8"基準位置移動"},
    {5001, u8"往復方向(補間後)"},
    {5002, u8"往復方向(補間前)"},
    {5003, u8"往復方向(補間後･ﾄﾞｳｪﾙあり)"},
    {5004, u8"往復方向(補間後･ﾄﾞｳｪﾙ無)"},
    {5005, u8"+方向移動"},
    {5006, u8"-方向移動"},
    {5007, u8"ﾄﾞｳｪﾙなし"},
    {5008, u8"ﾄﾞｳｪﾙあり"},
    {5010, u8"1回目 基準位置移動"},
    {5011, u8"1回目 真円"},
    {5012, u8"2回目 基準位置移動"},
    {5013, u8"2回目 真円"},
    {5014, u8"< 戻る(&B)"},
    {5015, u8"次へ(&N) >"},
    {5016, u8"閉じる"},
    {5017, u8"最小化(&N)"},
    {5018, u8"元に戻す(&R)"},
    {5019, u8"ｷｬﾝｾﾙ"},
    {5020, u8"No."},
    {5021, u8"略称"},
    {5022, u8"軸"},
    {5500, u8"ﾌﾟﾛｼﾞｪｸﾄ名の選択"},
    {5501, u8"調整の設定"},
    {5502, u8"調整項目の選択"},
    {5504, u8"加工ﾌﾟﾛｸﾞﾗﾑ表示"},
    {5505, u8"進行状況"},
    {5506, u8"調整結果"},
};
// Covers kStrings alone, at compile time; the rows from ServoParamTexts are joined at run time and
// need ids that clash with none here.
static_assert(platform::strings::ids_are_unique(kStrings), "two texts of the framework share an id");

}  // namespace

// The joined vector is built on the first call, and the language lets one thread build it while
// others wait. It is never changed afterwards, so the returned span stays valid until the
// program's statics are destroyed.
std::span<const platform::strings::Entry> Strings() {
    static const std::vector<platform::strings::Entry> all = [] {
        std::vector<platform::strings::Entry> joined(std::begin(kStrings), std::end(kStrings));
        const std::span<const platform::strings::Entry> descriptions = ServoParamTexts();
        joined.insert(joined.end(), descriptions.begin(), descriptions.end());
        return joined;
    }();
    return all;
}

// Gives a line that starts with its own line break, ready to follow an error text: device COM1
// with 9600 and controller X yields "経路: COM1 9600 bps (X)". It is empty when the library is not
// loaded or names no device.
CString NcRouteText() {
    CKVTIF& kvtif = Kvtif();
    if (!kvtif.IsLoaded()) return {};
    constexpr std::size_t kRoom = 260;
    // Zero-filled, because the results of the two later lookups are not tested: one that writes
    // nothing then shows as empty text.
    char device[kRoom] = {};
    char where[kRoom] = {};
    char controller[kRoom] = {};
    if (kvtif.CommGetParameter("Device", device) != 0 || device[0] == '\0') return {};
    // Compares the first three characters, case included, so COM1 and COM12 both count as serial
    // and show a baud rate; other devices show the TCP setting without " bps".
    const bool serial = std::strncmp(device, "COM", 3) == 0;
    kvtif.CommGetParameter(serial ? "Baudrate" : "TCP", where);
    kvtif.CommGetParameter("Controller", controller);
    CString text;
    // The temporary CString lives until the end of the full expression, so its pointer is valid
    // throughout Format.
    text.Format(CString(u8"\n経路: %s %s%s (%s)").GetString(), device, where, serial ? " bps" : "", controller);
    return text;
}

// The returned line begins with a line break so that it can be appended to an error text; an empty
// result adds nothing. The save failure is tested first, and the disk-full cause is asked for only
// after a nonzero result, so a success never reports it.
CString NcResultText(int result) {
    if (result == kNcCouldNotSave) return "\n" + LoadText(IDS_NC_COULD_NOT_SAVE);
    // The fetch's failure comes to the page as the tuning's or the library's
    // code for a failed fetch; the library's cause of it is kept beside.
    if (result != 0 && Kvtif().TakeFetchFoundDiskFull()) return "\n" + LoadText(IDS_HOST_DISK_FULL);
    return CString();
}

// Id 0 gives an empty text, which lets a caller pass on an id that means none. For E001 the text
// depends on the state of the link at the moment of the call, so loading it twice can give
// different lines.
CString LoadText(UINT id) {
    CString text;
    if (id != 0) text.LoadString(id);
    // E001 names the route and address it tried, so that a wrong setting
    // shows where to look.
    if (id == IDS_NC_LINK_FAILED) {
        text += NcRouteText();
        if (Kvtif().IsLoaded() && Kvtif().GetNotInitialized() == kInitRouteHeldByOther) {
            // The nested call goes one level deep: its id is not the E001 id, so it adds no route
            // of its own.
            text += "\n" + LoadText(IDS_NC_ROUTE_HELD_BY_OTHER);
        }
    }
    return text;
}

// With axis X, column C, typed abc and the range 1 to 200 the box reads the E005 line, then "X軸 C:
// abc", then the line with "1～200". Bounds come in as text, so the caller decides their format,
// decimal or hexadecimal.
CString RefusedCellText(const char* axis, const char* column, const char* typed, const char* lowest,
                        const char* highest) {
    CString cell;
    cell.Format(LoadText(IDS_REFUSED_CELL).GetString(), axis, column, typed);
    CString range;
    range.Format(LoadText(IDS_CELL_RANGE).GetString(), lowest, highest);
    // No line break is added between cell and range because the range template starts with one.
    return LoadText(IDS_INVALID_INPUT) + "\n" + cell + range;
}

// Shows the text without passing it through Format, so it suits texts without specifiers; a "%%"
// would appear doubled. The answer is AfxMessageBox's, the button pressed.
int TextBox(UINT id, UINT style) { return AfxMessageBox(LoadText(id), style); }

// For texts with a single %d: IDS_SET_MEMORY_MODE with 2 ends in "( 系統 2 )". The type of the third
// argument picks the overload and must fit the specifier in the text, which the compiler cannot
// check.
int TextBox(UINT id, UINT style, int number) {
    CString text;
    text.Format(LoadText(id).GetString(), number);
    return AfxMessageBox(text, style);
}

// For texts with a single %s: IDS_SYNCHRONOUS_AXIS with X ends in "(X軸)". Texts with several
// specifiers, such as IDS_PROGRAM_NO_M_CODE with its %d and %s, have to be formatted by the caller
// instead.
int TextBox(UINT id, UINT style, const char* inserted) {
    CString text;
    text.Format(LoadText(id).GetString(), inserted);
    return AfxMessageBox(text, style);
}

}  // namespace framework
