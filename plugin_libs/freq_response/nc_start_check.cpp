// plugin_libs/freq_response/nc_start_check.cpp
#include "plugin_libs/freq_response/nc_start_check.h"

#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/string_ids.h"

namespace freqrsps {
namespace {

using framework::Kvtif;

// Decides from the NC's controller type and up to two information items whether a measurement may
// start. A set tuning function leads on to the sampled-output test only on type 0 without tuning
// requests. Types other than 0 and 1 pass with 0.
constexpr int kItemRoom = 32;
constexpr int kKvtFunctionBit = 0;

// The first byte of an NC information item; false when it cannot be read.
bool FirstByteOf(const char* item, char& first) {
    // Zero-filled, so a successful read that writes nothing gives byte 0, which the callers take
    // as switched off. They compare with the value 0, so the character '0' counts as on.
    char text[kItemRoom] = {};
    if (Kvtif().NcGetInformation(item, text, 0) != 0) return false;
    first = text[0];
    return true;
}

// Whether a controller of type 0 takes requests for the tuning function.
bool TakesKvtRequests() {
    int supported = 0;
    return Kvtif().CheckNcStatusForKVTFunction(kKvtFunctionBit, &supported) == 0 && supported == 1;
}

}  // namespace

UINT CheckNcForTuning(UnreadableTuningSwitch unreadable) {
    int type = -1;
    if (framework::GetNcControllerType(type) != 0) return kNcTypeNotFound;
    UINT result = 0;
    char first = 0;
    if (type == 1 || (type == 0 && TakesKvtRequests())) {
        // An unreadable item leaves the result 0 here, whatever rule the caller passed.
        if (FirstByteOf("KVT", first) && first == 0) result = framework::IDS_ENABLE_TUNING;
    } else if (type == 0) {
        const bool switchRead = FirstByteOf("KVT", first);
        if (switchRead && first == 0) {
            result = framework::IDS_ENABLE_TUNING;
        } else if ((switchRead || unreadable == UnreadableTuningSwitch::kTestsSampledOutput) &&
                   FirstByteOf("AUX08", first) && first == 0) {
            result = framework::IDS_ENABLE_SAMPLED_OUTPUT;
        }
    }
    // Runs whatever the result, so the request is also switched off when the check has just
    // failed.
    if (type == 0 && TakesKvtRequests()) {
        const int off = 0;
        Kvtif().SetKVTRequestToCNCFunction(&off);
    }
    return result;
}

}  // namespace freqrsps
