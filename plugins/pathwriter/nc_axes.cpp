// plugins/pathwriter/nc_axes.cpp
#include "plugins/pathwriter/nc_axes.h"

#include <algorithm>
#include <cstdlib>

#include "plugin_framework/kvtif.h"

namespace pathwriter {

namespace {

// Asks the NC for its number of serial axes, then finds a label's serial axis by comparing display
// names over that range.
constexpr int kItemRoom = 32;

}  // namespace

int ReadAxisCount() {
    char text[kItemRoom] = {};
    if (framework::Kvtif().NcGetInformation("AXISNUM", text, 0) != 0) return 0;
    text[kItemRoom - 1] = '\0';
    return std::max(std::atoi(text), 0);
}

int FindSerialAxis(const CString& label, int axisCount) {
    framework::CKVTIF& kvtif = framework::Kvtif();
    // An axis whose name query fails is passed over, and the first match wins.
    for (int serial = 0; serial < axisCount; ++serial) {
        CString own;
        if (kvtif.GetAxisDisplayName(serial, own) == 0 && own == label) return serial;
    }
    return -1;
}

}  // namespace pathwriter
