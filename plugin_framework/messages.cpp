// plugin_framework/messages.cpp
#include "plugin_framework/messages.h"

#include "platform/window.h"

namespace framework {

// Hands out the window message ids shared by the plug-in framework, registering them all on the
// first call; the function-local static is built once, even when threads race for it, and later
// calls return the same object. RegisterWindowMessage gives equal strings equal ids in every
// program of the desktop session, so each string is a contract with whoever else registers it:
// respelling one yields another id and cuts that link.
const RegisteredMessages& Messages() {
    static const RegisteredMessages ids = [] {
        RegisteredMessages made;
        made.waitCycle = RegisterWindowMessage("KVTIF_MSG_WAITCYCLE");
        made.sampling = RegisterWindowMessage("KVTIF_MSG_SAMPLING");
        made.analysis = RegisterWindowMessage("KVTIF_MSG_ANALYSIS");
        made.wrongMode = RegisterWindowMessage("KVTIF_MSG_WRONGMODE");
        made.tuning = RegisterWindowMessage("WM_TUNING");
        made.runStatus = RegisterWindowMessage("WM_RUN_STATUS");
        made.endThread = RegisterWindowMessage("WM_END_THREAD");
        made.freqRespCancel = RegisterWindowMessage("FREQRSPS_CANCEL");
        made.waitSampling = RegisterWindowMessage("KVTIF_MSG_WAITSMP");
        made.waitTrigger = RegisterWindowMessage("KVTIF_MSG_WAITTRG");
        made.updateStatus = RegisterWindowMessage("KVTIF_MSG_UPDATE_STATUS");
        made.samplingEnd = RegisterWindowMessage("KVTIF_MSG_SAMPEND");
        made.drawStatus = RegisterWindowMessage("KVTIF_MSG_SAMPDRAW_STATUS");
        made.connectError = RegisterWindowMessage("KVTIF_MSG_CNC_CONNECT_ERROR");
        made.measureProgramEnd = RegisterWindowMessage("KVTIF_MSG_MESPRGIN_END");
        made.measureCanceled = RegisterWindowMessage("WM_MESCANCELED_REP");
        return made;
    }();
    return ids;
}

}  // namespace framework
