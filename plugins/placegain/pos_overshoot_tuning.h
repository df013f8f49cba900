// plugins/placegain/pos_overshoot_tuning.h
#pragma once
#include "platform/containers.h"
#include "plugin_framework/tuning.h"
#include "plugins/placegain/overshoot_tuning.h"

class CDrawGraph;

namespace placegain {

// The feed modes of one axis, in the order of the result records.
enum FeedModeRecord { kBeforeFast = 0, kBeforeCut = 1, kAfterFast = 2, kAfterCut = 3, kFeedModes = 4 };

// The overshoot tunings of one target axis, one per feed mode, run one after
// the other as one job: after G0, after G1, before G0, before G1, each under
// its switch; the first failure ends the job.
class CPosOvershootTuning : public framework::CTuning {
public:
    int Run() override;

    // Passed to all four; 1 only when every member takes the value.
    int SetTarget(int system, int axis);
    int SetOvershootTolerance(const double& tolerance);
    int SetShowGraphAll(int show);
    int SetShowWarningDialogAll(int show);
    int SetAdjustBasis(int basis);
    int SetPosGainLimit(const double& limit);
    int SetPosGainMin(const double& minimum);
    int SetPosGainMax(const double& maximum);
    int SetGainTable(const double* table);
    int SetGainTableCount(int count);
    int SetCurrentReference(const double& reference);
    void SetDrawGraphAll(CDrawGraph* graphs);
    void SetDroopReturn(int on);
    int SetFontHeightAll(int height);
    int SetDroopReturnWidth(double width);
    // Member k receives record k of the four.
    void SetResultRecords(GainRecord* records);
    // Variant 1 (two moves) for every mode but after-interpolation G1.
    int SetEvaluationVariant(int afterCutVariant);

    // Per feed mode (interp 0 before / 1 after interpolation, feed 0 G0 / 1 G1);
    // 0 for another selector.
    int SetAccelerateOvershootLimit(int interp, int feed, const double& limit);
    int SetDecelerateOvershootLimit(int interp, int feed, const double& limit);
    int SetPrograms(int interp, int feed, const CStringArray& programs, const double* seconds);
    int SetFeedMode(int interp, int feed);

    // A setting the job could not take: the run then ends with 259 before
    // anything is measured or written.
    void RefuseSettings() { m_bSettingsRefused = 1; }
    int SettingsRefused() const { return m_bSettingsRefused; }

    COvershootTuning* Member(int interp, int feed);

    COvershootTuning m_cBeforeFast;
    COvershootTuning m_cBeforeCut;
    COvershootTuning m_cAfterFast;
    COvershootTuning m_cAfterCut;
    int m_bAfterFast = 0, m_bAfterCut = 0, m_bBeforeFast = 0, m_bBeforeCut = 0;

private:
    template <class Set> int All(Set set) {
        int ok = 1;
        for (COvershootTuning* m : {&m_cBeforeFast, &m_cBeforeCut, &m_cAfterFast, &m_cAfterCut})
            if (set(*m) == 0) ok = 0;
        return ok;
    }
    int m_bSettingsRefused = 0;
};

}  // namespace placegain
