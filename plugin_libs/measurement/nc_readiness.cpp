// plugin_libs/measurement/nc_readiness.cpp
#include "plugin_libs/measurement/nc_readiness.h"

#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/main_window.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/strings.h"

namespace measure {

namespace {

// Guards a measurement on both sides of its wizard. Before it, the controller type and the NC's
// switches decide whether to go on; after it, the wizard's result, the done flag and the main
// window decide whether graph ranges are saved. The reasons for stopping are shown in boxes, and
// no state is kept between calls.
constexpr int kFunctionBit = 0;
constexpr int kMeasurementRequest = 1;  // bit 0: the function bit
constexpr int kTextRoom = 32;
constexpr INT_PTR kSheetFailed = -1;

// A switch of the NC's information that must be on; false (and a box) when
// it reads off. A read that fails says nothing either way.
bool SwitchedOn(const char* item, UINT message) {
    char text[kTextRoom] = {};
    // Off means an empty text: a "0" would count as on.
    if (framework::Kvtif().NcGetInformation(item, text, 0) == 0 && text[0] == 0) {
        AfxMessageBox(framework::LoadText(message), MB_ICONSTOP);
        return false;
    }
    return true;
}

}  // namespace

int CheckNcForMeasurement() {
    int type = -1;
    if (framework::GetNcControllerType(type) != 0) {
        AfxMessageBox("NCType Not Found", MB_ICONSTOP);
        return kStoppedBeforeWizard;
    }
    if (type != 0) return 0;
    framework::CKVTIF& kvtif = framework::Kvtif();
    int supported = 0;
    kvtif.CheckNcStatusForKVTFunction(kFunctionBit, &supported);
    if (supported == 0) {
        if (!SwitchedOn("KVT", framework::IDS_ENABLE_TUNING)) return kStoppedBeforeWizard;
        if (!SwitchedOn("AUX08", framework::IDS_ENABLE_SAMPLED_OUTPUT)) return kStoppedBeforeWizard;
    }
    // Cleared so that a failing second query cannot leave the first one's answer behind.
    supported = 0;
    // Without support the request is skipped, yet the measurement still goes on.
    if (kvtif.CheckNcStatusForKVTFunction(kFunctionBit, &supported) == 0 && supported != 0) {
        const int request = kMeasurementRequest;
        kvtif.SetKVTRequestToCNCFunction(&request);
    }
    return 0;
}

bool RangesToSave(INT_PTR wizardResult, int done) {
    const bool hostThere = framework::GetMainWindow() != nullptr;
    const bool completed = wizardResult == IDCANCEL && done == 1;
    if (completed && hostThere) return true;
    // A wizard cancelled before completion (IDCANCEL, done 0) gets no box.
    if (completed || (wizardResult == kSheetFailed && !hostThere)) {
        AfxMessageBox(framework::LoadText(IDS_MEASUREMENT_FAILED), MB_ICONSTOP);
    }
    return false;
}

}  // namespace measure
