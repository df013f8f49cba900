// plugins/backlash3/lostmotion3_pages.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/wizard_base_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_program_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_project_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_select_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_variant.h"

// The Backlash3 wizard's pages: a target is a plane of two axes, whose four
// circle programs lie in the plane's folder; the level page is its own.
namespace backlash3 {

// The Backlash3 wizard's variant of the lost-motion pages.
const backlash::LostMotionVariant& Backlash3Variant();

// What the plane-aware pages share with the sheet: the planes of the NC and
// the one the target page chose.
struct PlaneChoice {
    CStringArray names;   // "$1-IJ", ...
    int selected = -1;    // index into names
};

constexpr UINT IDD_LEVEL_SET = 1004;
constexpr UINT IDC_LEVEL_COMBO = 1011;
constexpr int kLevels = 5;
constexpr int kDefaultLevelIndex = 2;

// The tuning level, 1 (simple) to 5 (accuracy first), as a combo index.
class CLevelSetPage : public framework::CWizardBasePage {
public:
    CLevelSetPage();
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

    int m_nLevel = kDefaultLevelIndex;
};

// The project check over the planes: a plane is complete when its folder
// holds the four circle programs; the project is compared with the NC of
// the plane's part system.
class CLostMotion3ProjectPage : public backlash::CLostMotionProjectPage {
public:
    CLostMotion3ProjectPage(framework::CProjectSheetHooks& hooks, const PlaneChoice& planes);

protected:
    int TargetCount() override;
    CString TargetFolder(int target) override;
    void TargetSystemAxis(int target, int& system, int& axis) override;

private:
    const PlaneChoice& m_Planes;
};

// The target list of axes; Next checks their amplifiers and tandem
// partners, then finds the plane the (first two) selected axes span among
// the planes whose programs exist.
class CLostMotion3SelectPage : public backlash::CLostMotionSelectPage {
public:
    CLostMotion3SelectPage(framework::CProjectSheetHooks& hooks, PlaneChoice& planes);
    LRESULT OnWizardNext() override;

    // The plane index of the first two selected entries, -1 when they span none.
    int FindSelectedPlane() const;
    // Whether the first two selected entries are two different basic axes
    // of one part system, which is what a plane is made of.
    bool SelectionSpansAPlane() const;
    // The two axes of a plane of the list by their names, "$1-X,$1-Y" for
    // "$1-IJ"; empty when the NC does not name them.
    CString PlaneAxes(int plane) const;

private:
    // The plane letters of the first two selected entries and their part
    // system; false when these are not two basic axes of one part system.
    bool SelectedPlaneLetters(char (&letters)[2], int& system) const;

    PlaneChoice& m_Planes;
};

// The four circle programs of the chosen plane.
class CLostMotion3ProgramPage : public backlash::CLostMotionProgramPage {
public:
    CLostMotion3ProgramPage(backlash::CLostMotionProgramHooks& hooks, const PlaneChoice& planes);

    int m_nSecondIndex = -1;

protected:
    CString TargetFolder() const override;
    CString TitleText() const override;

private:
    const PlaneChoice& m_Planes;
};

// The part system number in a plane name ("$2-IJ" gives 1), -1 without one.
int PlaneSystem(const CString& plane);

}  // namespace backlash3
