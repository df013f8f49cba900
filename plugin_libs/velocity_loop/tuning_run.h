// plugin_libs/velocity_loop/tuning_run.h
#pragma once
#include "platform/window.h"
#include "plugin_libs/velocity_loop/msig_gain_tuning.h"
#include "plugin_libs/velocity_loop/velocity_loop_tuning.h"

// The run block of one target: what the worker thread of the progress page
// works with. It holds the position loop of the axis (and its tandem
// partner) fixed while the two procedures run and puts it back after them.
namespace speedgain {

constexpr int kServoParamSlots = 256;
constexpr int kNothingSaved = -1;
// The position loop could not be fixed, or not be put back after a good run.
constexpr int kPositionLoopFailed = -1;

class TuningRun {
public:
    TuningRun();

    // Fixes the position loop, runs the amplitude search and (when it
    // succeeded, with its result saved) the velocity-loop tuning, and puts
    // the position loop back; 0 or the first failure's code.
    int Run();

    int SetFixedPositionLoop();
    int RestorePositionLoop();
    // On the user-interface thread, after the run: the values the restore
    // could not put back, written again with checked writes (waiting for
    // the NC); 1 when none is left.
    int PutBackLeftOver();
    int ChangeParameter(int number, const char* name, int value);
    int RevertParameter(int number, const char* name);

    HWND m_hNotify = nullptr;
    int m_nSystem = 0;
    int m_nAxis = 0;
    int m_anSaved[kServoParamSlots];
    int m_anSavedPartner[kServoParamSlots];
    CMSigGainTuning m_MsigTuning;
    CVelocityLoopTuning m_VelocityTuning;

private:
    // The target's tandem partner, asked of the NC once for the target and
    // kept from then on: the putting back after the NC went away still knows
    // it. 1 with the partner (tandem 1) or with none (tandem 0); 0 when it
    // could not be learnt.
    int PartnerOf(int* system, int* axis, int* tandem);

    struct KnownPartner {
        bool known = false;
        int forSystem = 0, forAxis = 0;  // the target it was found for
        int system = 0, axis = 0, tandem = 0;
    };
    KnownPartner m_Partner;
};

}  // namespace speedgain
