// plugins/freqrsps/tandem.cpp
#include "plugins/freqrsps/tandem.h"

#include <cstdlib>

#include "plugin_framework/kvtif.h"

namespace freqrsps {
namespace {
constexpr int kItemRoom = 32;
}

int FindTandemPartner(int serialAxis, int* partnerSystem, int* partnerAxis) {
    char text[kItemRoom] = {};
    if (framework::Kvtif().NcGetInformation("TANDEM_AXISNUM", text, serialAxis) != 0) return 0;
    const int partner = std::atoi(text);
    // Blank or non-numeric text converts to 0, so it also counts as no partner, and both outputs
    // stay unwritten.
    if (partner <= 0) return 0;
    // The NC's number is 1-based but the conversion takes a 0-based index: 4 is passed as 3.
    if (framework::Kvtif().ConvertSerialAxisToSystemAxis(partner - 1, partnerSystem, partnerAxis) != 0) return 0;
    return partner;
}

}  // namespace freqrsps
