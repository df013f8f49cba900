// plugin_framework/messages.cpp
#include "plugin_framework/messages.h"

#include "platform/window.h"

namespace framework {

const RegisteredMessages& Messages() {
    static const RegisteredMessages ids = [] {
        RegisteredMessages made;
        made.waitCycle = RegisterWindowMessage("KVTIF_MSG_WAITCYCLE");
        made.sampling = RegisterWindowMessage("KVTIF_MSG_SAMPLING");
        made.analysis = RegisterWindowMessage("KVTIF_MSG_ANALYSIS");
        made.wrongMode = RegisterWindowMessage("KVTIF_MSG_WRONGMODE");
        made.tuning = RegisterWindowMessage("WM_TUNING");
        return made;
    }();
    return ids;
}

}  // namespace framework
