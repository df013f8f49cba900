// The checks on the chosen axes, the address letters and the plane without
// the NC, and which programs fit the NC's command type.
#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "plugins/probehub/axis_checks.h"
#include "plugins/probehub/program_info.h"

namespace {

using namespace probehub;

// Runs the axis checks and the program rules on literal axis names and numbers, so nothing here
// needs a link to an NC. The refusals are table cases that look at both the return value and the
// message box, while the letter and plane tests compare returned strings. This helper builds the
// axis lists those tests pass in, keeping the order given, which matters because the results are
// read by position.
CStringArray array_of(std::initializer_list<const char*> items) {
    CStringArray out;
    for (const char* s : items) out.Add(s);
    return out;
}

TEST(AxisChecksTest, RefuseAxesThatCannotFormTheProgramWithTheirBox) {
    // The check is a plain function pointer, so a case's lambda can capture nothing and has to
    // spell out its axes.
    struct Case {
        const char* name;
        int (*check)();
        const char* box;  // empty: passes
        UINT icon;
    };
    const Case cases[] = {
        {"same system", [] { return CheckSameSystem("$1-X", "$1-Y"); }, "", 0},
        {"other systems", [] { return CheckSameSystem("$1-X", "$2-Y"); },
         "測定対象軸に､異なる系統の軸を選択することはできません｡\n同じ系統の軸を選択してください｡", MB_ICONSTOP},
        {"no NC: one-letter entries", [] { return CheckSameSystem("X", "$2-Y"); }, "", 0},
        {"same axis twice", [] { return CheckDifferentAxes("$1-X", "$1-X"); },
         "測定対象軸に､同じ軸を選択することはできません｡\n異なる軸を選択してください｡", MB_ICONSTOP},
        {"X and Z", [] { return CheckPlaneAxes("$1-X", "$1-Z"); }, "", 0},
        {"a rotary axis", [] { return CheckPlaneAxes("$1-X", "$1-A"); }, "X軸､Y軸､Z軸以外は選択できません｡",
         MB_ICONEXCLAMATION},
        {"tap on Z", [] { return CheckTapAxis("$1-Z"); }, "", 0},
        {"tap on Y", [] { return CheckTapAxis("$1-Y"); }, "X軸､Z軸以外は選択できません｡", MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new responder for each case, so the boxes counted below come from this check alone.
        platform::message_box::ScopedResponder boxes;
        const bool passes = *c.box == '\0';
        EXPECT_EQ(c.check(), passes ? 1 : 0);
        const auto shown = boxes.responder.boxes();
        ASSERT_EQ(shown.size(), passes ? 0u : 1u);
        if (!passes) {
            // The expected text is a plain char literal. The cast to char8_t makes CString read it
            // as UTF-8, and both sides are then compared in the form CString stores.
            EXPECT_EQ(shown[0].text, CString(reinterpret_cast<const char8_t*>(c.box)).str());
            EXPECT_EQ(shown[0].style & MB_ICONMASK, c.icon);
        }
    }
}

TEST(AxisChecksTest, WithoutTheNcALatheOfSystemTwoWritesTheIncrementalAddresses) {
    const CStringArray axes = AxesWithoutNc();
    ASSERT_EQ(axes.GetSize(), 3);
    const CStringArray none;
    // No incremental names are passed in here, yet X still gives U and Z gives W. With the last
    // argument false, as for $2-Z below, the letter is the axis's own, without its system prefix.
    const CStringArray letters = AxisLetters(axes, none, true);
    EXPECT_EQ(letters.GetAt(0), "U");
    EXPECT_EQ(letters.GetAt(2), "W");
    EXPECT_EQ(AxisLetters(array_of({"$1-X", "$1-Z"}), array_of({"U", "W"}), true).GetAt(1), "W");
    EXPECT_EQ(AxisLetters(array_of({"$1-X", "$2-Z"}), none, false).GetAt(1), "Z");
    EXPECT_EQ(PlaneCodesWithoutNc(array_of({"X", "Z"})), "IK");
    // The codes follow the order of the axes, not the alphabet: Y then X gives J then I.
    EXPECT_EQ(PlaneCodesWithoutNc(array_of({"Y", "X"})), "JI");
}

TEST(AxisChecksTest, ProgramsFitTheNcsCommandTypeAndAddressing) {
    struct Case {
        int machine, gcode, cmdtyp, absinc;
        bool fits;
    };
    // In the lathe rows that fit, cmdtyp is one above gcode, as 2 with 3 or 7 with 8. That alone
    // is not enough: 2 with 3 is refused once absinc is 0.
    const Case cases[] = {
        {kMachineCentre, 2, 1, 0, true}, {kMachineCentre, 2, 2, 1, true},  {kMachineCentre, 2, 3, 1, false},
        {kMachineLathe, 2, 3, 1, true},  {kMachineLathe, 4, 5, 1, true},   {kMachineLathe, 2, 3, 0, false},
        {kMachineLathe, 3, 3, 1, false}, {kMachineLathe, 3, 4, 0, true},   {kMachineLathe, 7, 8, 1, true},
        {kMachineLathe, 2, 4, 1, false}, {kMachineLathe, 2, -1, 1, false}, {-1, 2, 1, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsProgramConsistent(c.machine, c.gcode, c.cmdtyp, c.absinc), c.fits)
            << c.machine << " " << c.gcode << " " << c.cmdtyp << " " << c.absinc;
    }
}

}  // namespace
