// The exported draw setting dialog: combo contents of a row, paging, the
// default settings of page 1, apply and cancel, and the nested dialogs.
#include <gtest/gtest.h>

#include "dialog_fakes.h"
#include "host/model/common_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/shell/dialogs/draw_setting_dlg.h"
#include "host/shell/dialogs/graph_setting_dlg.h"
#include "host/shell/dialogs/measured_data_confirm.h"
#include "platform/uikit/driver.h"

namespace {

using dialogs::testing::FakeHost;
using dialogs::testing::u8;
using dialogs::testing::waves;
using platform::uikit::Driver;
using D = CDrawSettingDlg;

// A manager of its own, so tests do not share draw settings.
class DrawSetting : public ::testing::Test {
protected:
    void SetUp() override { manager.ClearData(); }
    FakeHost host;
    CQVDrawSettingMng manager;
};

std::vector<std::string> items(const CDialogLogic& dialog, UINT id) {
    std::vector<std::string> out;
    for (int i = 0; i < dialog.Controls().GetCount(id); ++i) out.push_back(u8(dialog.Controls().GetItemText(id, i)));
    return out;
}

TEST_F(DrawSetting, WithoutSampledWavesEveryComboIsEmptyAndDisabled) {
    D dialog(1, manager, 1, "", "");
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_FALSE(driver.visible(D::kOpenWaveData));
    for (UINT r = 0; r < 8; ++r) {
        for (UINT id : {D::kData1 + r, D::kConv + r, D::kData2 + r}) {
            EXPECT_EQ(dialog.Controls().GetCount(id), 0) << id;
            EXPECT_FALSE(driver.enabled(id)) << id;
        }
    }
}

TEST_F(DrawSetting, ARowOffersTheConversionsAndSecondWavesOfItsFirstWave) {
    manager.Initialize(waves(3));
    D dialog(1, manager, 1, "", "");
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    const std::string a1 = u8(waves(1).GetAt(0).GetDispName());
    const std::string a2 = u8(waves(2).GetAt(1).GetDispName());
    const std::string a3 = u8(waves(3).GetAt(2).GetDispName());
    EXPECT_EQ(items(dialog, D::kData1), (std::vector<std::string>{"", a1, a2, a3}));
    EXPECT_EQ(u8(driver.text(D::kData1)), a1);
    EXPECT_EQ(u8(driver.text(D::kConv)), "加工しない");
    EXPECT_EQ(u8(driver.text(D::kShow)), "No.1");
    EXPECT_EQ(dialog.IsDlgButtonChecked(D::kShow), 1u);
    // A conversion of one wave leaves Data2 empty.
    EXPECT_EQ(dialog.Controls().GetCount(D::kData2), 0);
    EXPECT_FALSE(driver.enabled(D::kData2));

    const int diff = dialog.Controls().FindStringExact(D::kConv, -1, dialogs::testing::cp("差分(-)").c_str());
    ASSERT_GE(diff, 0);
    ASSERT_TRUE(driver.select(D::kConv, diff));
    EXPECT_EQ(items(dialog, D::kData2), (std::vector<std::string>{"", a1, a2, a3}));
    EXPECT_EQ(dialog.Controls().GetCurSel(D::kData2), -1);
    ASSERT_TRUE(driver.select(D::kData2, 3));
    EXPECT_EQ(u8(dialog.GetWorkingCopy().GetSettingItemAt(0).GetWaveDispName(1)), a3);
    EXPECT_EQ(u8(dialog.GetWorkingCopy().GetConvTypeName(0)), "差分(-)");

    // Choosing another first wave selects its default conversion again.
    ASSERT_TRUE(driver.select(D::kData1, 2));
    EXPECT_EQ(u8(driver.text(D::kConv)), "加工しない");
    EXPECT_EQ(dialog.Controls().GetCount(D::kData2), 0);
    EXPECT_EQ(u8(dialog.GetWorkingCopy().GetSettingItemAt(0).GetWaveDispName(0)), a2);

    // The empty entry leaves the slot without wave.
    ASSERT_TRUE(driver.select(D::kData1, 0));
    EXPECT_EQ(dialog.Controls().GetCount(D::kConv), 0);
    EXPECT_FALSE(dialog.GetWorkingCopy().GetSettingItemAt(0).IsValid());
    // Nothing reached the manager yet.
    EXPECT_EQ(u8(manager.GetWaveName(0, 0)), a1);
}

TEST_F(DrawSetting, PagesShowTheirSlotsAndTheDefaultButtonResetsPageOne) {
    manager.Initialize(waves(20));
    D dialog(2, manager, 1, "", "");
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(u8(driver.text(D::kShow)), "No.9");
    ASSERT_TRUE(driver.spin(D::kPageBar, 1));
    EXPECT_EQ(u8(driver.text(D::kShow)), "No.17");
    EXPECT_EQ(u8(driver.text(D::kShow + 7)), "No.24");
    EXPECT_EQ(dialog.GetDrawSetIndex(3), 19);
    EXPECT_EQ(u8(driver.text(D::kData1 + 3)), u8(waves(20).GetAt(19).GetDispName()));
    EXPECT_EQ(dialog.Controls().GetCurSel(D::kData1 + 4), 0);  // slot 20 holds no wave
    ASSERT_TRUE(driver.spin(D::kPageBar, -1));

    // Page 1 is changed, then reset to one wave per slot; page 2 shows again unchanged.
    dialog.SetDlgItemText(D::kTitle, "run");
    ASSERT_TRUE(driver.spin(D::kPageBar, -1));
    ASSERT_TRUE(driver.select(D::kData1 + 1, 5));
    ASSERT_TRUE(driver.spin(D::kPageBar, 1));
    driver.answer(IDCANCEL);
    ASSERT_TRUE(driver.click(D::kSetDefault));
    EXPECT_EQ(driver.box_texts().back(), "No.1～8をﾃﾞﾌｫﾙﾄ設定にします。\n\nよろしいですか？\n");
    EXPECT_EQ(driver.boxes().back().style, static_cast<UINT>(MB_OKCANCEL | MB_DEFBUTTON2));
    EXPECT_EQ(u8(dialog.GetWorkingCopy().GetSettingItemAt(1).GetWaveDispName(0)),
              u8(waves(5).GetAt(4).GetDispName()));
    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(D::kSetDefault));
    EXPECT_EQ(u8(dialog.GetWorkingCopy().GetSettingItemAt(1).GetWaveDispName(0)),
              u8(waves(2).GetAt(1).GetDispName()));
    EXPECT_EQ(u8(driver.text(D::kShow)), "No.9");
    EXPECT_EQ(u8(driver.text(D::kData1)), u8(waves(9).GetAt(8).GetDispName()));
}

TEST_F(DrawSetting, CancelAfterApplyKeepsWhatApplyStored) {
    manager.Initialize(waves(3));
    host.pluginGraphs.resize(1);
    D dialog(1, manager, 1, "", "");
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.set_text(D::kTitle, std::string(40, 't')));
    EXPECT_EQ(driver.text(D::kTitle).GetLength(), 32);  // the title holds at most 32 bytes
    ASSERT_TRUE(driver.set_text(D::kTitle, "first"));
    ASSERT_TRUE(driver.check(D::kDetail, true));
    ASSERT_TRUE(driver.check(D::kShow + 1, false));
    ASSERT_TRUE(driver.click(D::kApply));
    EXPECT_EQ(manager.GetGraphTitleStr(), "first");
    EXPECT_EQ(manager.IsDispMinMax(), 1);
    EXPECT_EQ(manager.GetWaveShowFlag(1), 0);
    ASSERT_TRUE(driver.set_text(D::kTitle, "second"));
    ASSERT_TRUE(driver.cancel());
    EXPECT_EQ(manager.GetGraphTitleStr(), "first");
}

TEST_F(DrawSetting, AMeasurementOpensItWithItsOwnSamplingTextsAndNoGraphSetting) {
    manager.Initialize(waves(2));
    D dialog(1, manager, 0, "2.0ms", "1.5s");
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_FALSE(driver.enabled(D::kGraphSetting));
    driver.on_modal(CMeasuredDataConfirm::kTemplate, [](Driver& d) {
        EXPECT_EQ(d.text(CMeasuredDataConfirm::kCycle), "2.0ms");
        EXPECT_EQ(d.text(CMeasuredDataConfirm::kTime), "1.5s");
        EXPECT_NE(d.text(CMeasuredDataConfirm::kFirstChannel + 2), "");
        EXPECT_EQ(d.text(CMeasuredDataConfirm::kFirstChannel + 4), "");
        EXPECT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(D::kConfirm));
    EXPECT_EQ(driver.modal_log(), std::vector<UINT>{CMeasuredDataConfirm::kTemplate});
}

TEST_F(DrawSetting, TheGraphSettingButtonAppliesFirst) {
    manager.Initialize(waves(2));
    D dialog(1, manager, 1, "", "");
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    ASSERT_TRUE(driver.set_text(D::kTitle, "before graph setting"));
    driver.on_modal(CGraphSettingDlg::kTemplate, [&](Driver& d) {
        EXPECT_EQ(manager.GetGraphTitleStr(), "before graph setting");
        EXPECT_TRUE(d.cancel());
    });
    ASSERT_TRUE(driver.click(D::kGraphSetting));
    EXPECT_EQ(driver.modal_log(), std::vector<UINT>{CGraphSettingDlg::kTemplate});
    EXPECT_EQ(driver.unscripted(), 0);
}

// The point limit of a page comes from the measured waves' point counts: the
// document's graph holds 1000000, 1 and 1 points for the three waves and the
// plug-in's longest wave 310721, so with all three shown page 1 is at the
// limit of 1310721 points.
TEST_F(DrawSetting, AtAPagesPointLimitWavesCanBeSwitchedOffButNotOn) {
    manager.Initialize(waves(3));
    host.docGraphs.push_back(dialogs::testing::make_graph(
        {std::vector<tagDPOINT>(1000000), std::vector<tagDPOINT>(1), std::vector<tagDPOINT>(1)}));
    host.pluginGraphs.push_back(dialogs::testing::make_graph({std::vector<tagDPOINT>(310721)}));
    ASSERT_TRUE(manager.RestoreWaveData(0, 0, 0));
    ASSERT_EQ(manager.GetCurrentData().IsPointInLimit(0), 0);

    D dialog(1, manager, 1, "", "");
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    for (UINT r = 0; r < 3; ++r) {
        EXPECT_TRUE(driver.enabled(D::kShow + r)) << r;
        EXPECT_EQ(dialog.IsDlgButtonChecked(D::kShow + r), BST_CHECKED) << r;
    }
    EXPECT_FALSE(driver.enabled(D::kShow + 3));  // no wave in the slot

    // One point less is still too many: the wave goes off and cannot come back.
    ASSERT_TRUE(driver.check(D::kShow + 2, false));
    EXPECT_FALSE(driver.enabled(D::kShow + 2));
    EXPECT_FALSE(driver.check(D::kShow + 2, true));
    EXPECT_EQ(dialog.GetWorkingCopy().GetWaveShowFlag(2), 0);

    // Without the long wave there is room: every wave can be switched on again.
    ASSERT_TRUE(driver.check(D::kShow, false));
    EXPECT_EQ(dialog.GetWorkingCopy().IsPointInLimit(0), 1);
    for (UINT r = 0; r < D::kRows; ++r) EXPECT_TRUE(driver.enabled(D::kShow + r)) << r;
    ASSERT_TRUE(driver.check(D::kShow + 2, true));
    EXPECT_EQ(dialog.GetWorkingCopy().GetWaveShowFlag(2), 1);

    // Switching the long wave on again reaches the limit: the others stay on and switchable off.
    ASSERT_TRUE(driver.check(D::kShow, true));
    EXPECT_EQ(dialog.GetWorkingCopy().IsPointInLimit(0), 0);
    for (UINT r = 0; r < 3; ++r) EXPECT_TRUE(driver.enabled(D::kShow + r)) << r;
    EXPECT_FALSE(driver.enabled(D::kShow + 3));
}

}  // namespace
