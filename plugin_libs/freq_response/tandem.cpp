// plugin_libs/freq_response/tandem.cpp
#include "plugin_libs/freq_response/tandem.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "plugin_framework/kvtif.h"

namespace freqrsps {
namespace {
constexpr int kItemRoom = 32;
constexpr int kTypeRoom = 260;
constexpr int kUnreadable = -2;
// Within the TYPE text: the model number, and the drive version the model needs.
constexpr std::size_t kModelAt = 4;
constexpr std::size_t kModelLength = 4;
constexpr std::size_t kVersionAt = 13;
constexpr std::size_t kVersionLength = 2;
constexpr std::string_view kLeastVersion = "F6";
constexpr std::string_view kVersionedModels[] = {"1003", "1009", "1012", "1015", "1018"};

// The part of the text from at, at most length characters; empty past its end.
std::string_view part(std::string_view text, std::size_t at, std::size_t length) {
    return at < text.size() ? text.substr(at, length) : std::string_view();
}
}  // namespace

int LookUpTandemPartner(int serialAxis, int* partnerSerial, int* partnerSystem, int* partnerAxis) {
    *partnerSerial = 0;
    char text[kItemRoom] = {};
    int status = framework::Kvtif().NcGetInformation("TANDEM_AXISNUM", text, serialAxis);
    if (status != 0) return status;
    const int partner = std::atoi(text);
    if (partner <= 0) return 0;
    status = framework::Kvtif().ConvertSerialAxisToSystemAxis(partner - 1, partnerSystem, partnerAxis);
    if (status != 0) return status;
    *partnerSerial = partner;
    return 0;
}

int FindTandemPartner(int serialAxis, int* partnerSystem, int* partnerAxis) {
    int partner = 0;
    return LookUpTandemPartner(serialAxis, &partner, partnerSystem, partnerAxis) == 0 ? partner : 0;
}

int CheckDriveTypeForTandem() {
    char text[kTypeRoom] = {};
    if (framework::Kvtif().NcGetInformation("TYPE", text, 0) != 0) return kUnreadable;
    const std::string_view type(text, ::strnlen(text, sizeof text));
    const std::string_view model = part(type, kModelAt, kModelLength);
    bool versioned = false;
    for (std::string_view m : kVersionedModels) versioned = versioned || model == m;
    if (!versioned) return 1;
    // A text too short to carry the version compares as the part it has, below any version.
    return part(type, kVersionAt, kVersionLength) >= kLeastVersion ? 1 : 0;
}

}  // namespace freqrsps
