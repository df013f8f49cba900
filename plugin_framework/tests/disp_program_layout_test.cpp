// The program page and the program editor as the Qt views lay them out, offscreen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_framework/adjust_info.h"
#include "plugin_framework/position_loop/disp_program_page.h"

// After the framework: Qt's keyword macros would rename its members.
#include <QGroupBox>

#include "platform/codec.h"
#include "platform/qt/uikit/control_panel.h"
#include "platform/testing/qt_application.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new platform::testing::QtApplication);

class Hooks : public framework::CProgramSheetHooks {
public:
    framework::CAdjustInfoAry& GetTargetTable() override { return m_Targets; }
    int GetMachineType() const override { return 1; }
    int IsDwellSelected(const framework::CAdjustInfo&) const override { return 1; }
    void SetProgramSamplingTime(int, double) override {}
    framework::CAdjustInfoAry m_Targets;
};

// The group of a control in the laid-out dialog, or none.
const QGroupBox* group_of(const platform::qt::uikit::ControlPanel& panel, UINT id) {
    const QWidget* w = panel.widget(id);
    return w != nullptr ? qobject_cast<const QGroupBox*>(w->parentWidget()) : nullptr;
}

struct Framing {
    std::vector<UINT> framed;    // in the 補間前 group: G0b's and G1b's caption and program
    std::vector<UINT> unframed;  // outside it: the programs every machine has, the buttons
};

void expect_framing(CDialogLogic& dialog, const Framing& expected) {
    ASSERT_TRUE(dialog.Create());
    {
        platform::qt::uikit::ControlPanel panel(dialog);
        const QGroupBox* group = qobject_cast<const QGroupBox*>(panel.widget(framework::IDC_BEFORE_GROUP));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QString::fromUtf8("補間前"));
        for (UINT id : expected.framed) EXPECT_EQ(group_of(panel, id), group) << id;
        for (UINT id : expected.unframed) EXPECT_EQ(group_of(panel, id), nullptr) << id;
    }
    dialog.Destroy();
}

// The group names the before-interpolation programs and frames them, on the
// page and in its editor, rather than a button beside it.
TEST(ProgramPageLayout, TheBeforeInterpolationGroupFramesG0bAndG1b) {
    ASSERT_NE(QApplication::instance(), nullptr);
    Hooks hooks;
    const framework::CDispProgramPage page(hooks);
    CDialogLogic shown(framework::IDD_DISP_PROGRAM);
    for (const auto& spec : page.GetControlSpecs()) shown.AddControl(spec);
    expect_framing(shown, {{1073, 1069, 1074, 1070},
                           {1071, 1064, 1072, 1065, 1077, 1066, 1076, 1067, 1075, 1068, framework::IDC_DISP_EDIT_BUTTON,
                            framework::IDC_DISP_CAPTION}});

    framework::CTestRunWatch testRun;
    framework::CEditProgramDlg editor({}, 0, 1, testRun, nullptr, framework::PositionProgramSet());
    expect_framing(editor,
                   {{1073, 1014, 1043, 1074, 1015, 1044},
                    {1071, 1009, 1038, 1072, 1010, 1036, 1077, 1011, 1041, 1076, 1012, 1034, 1075, 1013, 1039, IDOK}});
}

}  // namespace
