// plugins/placegain/pos_overshoot_tuning.cpp
#include "plugins/placegain/pos_overshoot_tuning.h"

namespace placegain {

// Runs up to four overshoot tunings of one axis as a single job and spreads the settings over the
// four members. Common settings go through All to every member, while per-mode settings go to the
// one member that Member picks by interpolation and feed. The caller sets values and switches
// first, then calls Run. A job marked with RefuseSettings ends there at once with
// kResultBadSettings; otherwise the switched-on modes are checked together and then run in turn.
int CPosOvershootTuning::Run() {
    if (m_bSettingsRefused != 0) {
        Write("Ileagal parameter\n");
        return kResultBadSettings;
    }
    // The order of this table is the order of the run, which differs from the order of the result
    // records: the modes before interpolation own records 0 and 1 but run last. With only
    // m_bAfterCut and m_bBeforeFast set, m_cAfterCut runs first and m_cBeforeFast second.
    const struct {
        int on;
        COvershootTuning* tuning;
    } order[] = {{m_bAfterFast, &m_cAfterFast},
                 {m_bAfterCut, &m_cAfterCut},
                 {m_bBeforeFast, &m_cBeforeFast},
                 {m_bBeforeCut, &m_cBeforeCut}};
    // A mode that cannot run refuses the axis before any of its modes moves it.
    for (const auto& mode : order) {
        // A mode that is switched off is passed over unchecked, so what CheckParameter would say
        // of it cannot stop the others here.
        if (mode.on == 0 || mode.tuning->CheckParameter() != 0) continue;
        Write("Ileagal parameter\n");
        return kResultBadSettings;
    }
    for (const auto& mode : order) {
        if (mode.on == 0) continue;
        // The failing mode's own result goes back to the caller unchanged.
        if (const int r = mode.tuning->Run(); r != 0) return r;
    }
    return 0;
}

COvershootTuning* CPosOvershootTuning::Member(int interp, int feed) {
    if (interp == 0 && feed == 0) return &m_cBeforeFast;
    if (interp == 0 && feed == 1) return &m_cBeforeCut;
    if (interp == 1 && feed == 0) return &m_cAfterFast;
    if (interp == 1 && feed == 1) return &m_cAfterCut;
    return nullptr;
}

// All goes on to the remaining members after one refuses, so a 0 does not mean that nothing
// changed: the members that took the value keep it. The same holds for the other setters built on
// All.
int CPosOvershootTuning::SetTarget(int system, int axis) {
    return All([&](COvershootTuning& m) { return m.SetTarget(system, axis); });
}
int CPosOvershootTuning::SetOvershootTolerance(const double& tolerance) {
    return All([&](COvershootTuning& m) { return m.SetOvershootTolerance(tolerance); });
}
int CPosOvershootTuning::SetShowGraphAll(int show) {
    return All([&](COvershootTuning& m) { return m.SetShowGraph(show); });
}
int CPosOvershootTuning::SetShowWarningDialogAll(int show) {
    return All([&](COvershootTuning& m) { return m.SetShowWarningDialog(show); });
}
int CPosOvershootTuning::SetAdjustBasis(int basis) {
    return All([&](COvershootTuning& m) { return m.SetAdjustBasis(basis); });
}
int CPosOvershootTuning::SetPosGainLimit(const double& limit) {
    return All([&](COvershootTuning& m) { return m.SetPosGainLimit(limit); });
}
int CPosOvershootTuning::SetPosGainMin(const double& minimum) {
    return All([&](COvershootTuning& m) { return m.SetPosGainMin(minimum); });
}
int CPosOvershootTuning::SetPosGainMax(const double& maximum) {
    return All([&](COvershootTuning& m) { return m.SetPosGainMax(maximum); });
}
int CPosOvershootTuning::SetGainTable(const double* table) {
    return All([&](COvershootTuning& m) { return m.SetGainTable(table); });
}
int CPosOvershootTuning::SetGainTableCount(int count) {
    return All([&](COvershootTuning& m) { return m.SetGainTableCount(count); });
}
int CPosOvershootTuning::SetCurrentReference(const double& reference) {
    return All([&](COvershootTuning& m) { return m.SetCurrentReference(reference); });
}
void CPosOvershootTuning::SetDrawGraphAll(CDrawGraph* graphs) {
    All([&](COvershootTuning& m) {
        // All four members get the same graphs; the 1 below only satisfies All, which needs a
        // number from each call.
        m.SetDrawGraph(graphs);
        return 1;
    });
}
void CPosOvershootTuning::SetDroopReturn(int on) {
    All([&](COvershootTuning& m) { return m.SetDroopReturn(on); });
}
int CPosOvershootTuning::SetFontHeightAll(int height) {
    // Refused before any member is reached, so the four keep the heights they had.
    if (height <= 0) return 0;
    return All([&](COvershootTuning& m) { return m.SetFontHeight(height); });
}
int CPosOvershootTuning::SetDroopReturnWidth(double width) {
    // Both ends belong to the range: 0.001 and 100000.0 are passed on, 0.0009 returns 0 with no
    // member touched.
    if (width < 0.001 || width > 100000.0) return 0;
    return All([&](COvershootTuning& m) { return m.SetDroopReturnWidth(width); });
}
void CPosOvershootTuning::SetResultRecords(GainRecord* records) {
    // The caller's array must hold at least kFeedModes records, because each member is handed the
    // address of its own element.
    m_cBeforeFast.SetResultRecord(&records[kBeforeFast]);
    m_cBeforeCut.SetResultRecord(&records[kBeforeCut]);
    m_cAfterFast.SetResultRecord(&records[kAfterFast]);
    m_cAfterCut.SetResultRecord(&records[kAfterCut]);
}
int CPosOvershootTuning::SetEvaluationVariant(int afterCutVariant) {
    m_cBeforeFast.SetEvaluationVariant(1);
    m_cBeforeCut.SetEvaluationVariant(1);
    m_cAfterFast.SetEvaluationVariant(1);
    // Only the member for G1 after interpolation can make this return 0.
    return m_cAfterCut.SetEvaluationVariant(afterCutVariant);
}

int CPosOvershootTuning::SetAccelerateOvershootLimit(int interp, int feed, const double& limit) {
    COvershootTuning* m = Member(interp, feed);
    return m != nullptr ? m->SetAccelerateOvershootLimit(limit) : 0;
}
int CPosOvershootTuning::SetDecelerateOvershootLimit(int interp, int feed, const double& limit) {
    COvershootTuning* m = Member(interp, feed);
    return m != nullptr ? m->SetDecelerateOvershootLimit(limit) : 0;
}
int CPosOvershootTuning::SetPrograms(int interp, int feed, const CStringArray& programs, const double* seconds) {
    COvershootTuning* m = Member(interp, feed);
    return m != nullptr ? m->SetPrograms(programs, seconds) : 0;
}
int CPosOvershootTuning::SetFeedMode(int interp, int feed) {
    COvershootTuning* m = Member(interp, feed);
    return m != nullptr ? m->SetFeedMode(interp, feed) : 0;
}

}  // namespace placegain
