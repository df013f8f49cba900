// plugin_framework/nc_info.cpp
#include "plugin_framework/nc_info.h"

#include <cstdlib>
#include <cstring>

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/strings.h"

namespace framework {

namespace {

// Answers the plug-ins' questions about the connected NC and helps their dialogs with numeric
// texts and value tables. The NC helpers ask through Kvtif(), get text or raw bytes back and turn
// them into small codes; the result reports how the query went, while the answer goes to a
// reference parameter. GetNcControllerType comes first for several of them, because controller
// type 0 and the others keep the same facts in different places. The number and table helpers work
// on their arguments alone and never touch the NC.
constexpr int kItemRoom = 32;
constexpr int kNcTextType = 16;
constexpr int kAmpNotConnected = 1;

// An NC parameter read as text and taken as a decimal number; -1 when unreadable.
int read_nc_number(int system, int axis, const char* name, int& result) {
    char text[kItemRoom] = {};
    if (Kvtif().NcGetParameter(system, axis, name, text, kNcTextType) != 0) {
        // Only a failure touches result, so a caller can pass one status through several reads and
        // still find an earlier failure at the end; it must set it to 0 beforehand.
        result = -1;
        return -1;
    }
    return std::atoi(text);
}

}  // namespace

int GetNcControllerType(int& type) {
    char controller[kItemRoom] = {};
    char tcp[kItemRoom] = {};
    type = -1;
    if (Kvtif().CommGetParameter("Controller", controller) != 0) return kNcInfoUnknown;
    if (Kvtif().CommGetParameter("TCP", tcp) != 0) return kNcInfoUnknown;
    // The port is everything after the first comma: "host,683" gives "683". Without a comma it
    // stays empty and matches neither known pair.
    const char* comma = std::strchr(tcp, ',');
    const char* port = comma != nullptr ? comma + 1 : "";
    if (std::strcmp(controller, "R5QT") == 0 && std::strcmp(port, "683") == 0) {
        type = 0;
        return 0;
    }
    if (std::strcmp(controller, "R31") == 0 && std::strcmp(port, "64758") == 0) {
        type = 1;
        return 0;
    }
    return kNcInfoUnknown;
}

int GetNcModelCode(int& code) {
    char text[kItemRoom] = {};
    // The model is compared at characters 4 to 7, so the text needs at least eight: "ABCD1003"
    // yields code 10. The early return leaves code alone, so callers should initialise it.
    if (Kvtif().NcGetInformation("TYPE", text, 0) != 0 || std::strlen(text) <= 7) return kNcInfoUnknown;
    const struct {
        const char* model;
        int code;
    } models[] = {{"1006", 0},  {"1007", 1},  {"1003", 10}, {"1009", 11},
                  {"1012", 12}, {"1015", 13}, {"1018", 14}, {"1002", 15}};
    for (const auto& m : models) {
        if (std::strncmp(text + 4, m.model, 4) == 0) {
            code = m.code;
            return 0;
        }
    }
    code = -1;
    return kNcInfoUnknown;
}

int GetInchMode(int& flag) {
    flag = 0;
    int controller = -1;
    const int type = GetNcControllerType(controller);
    if (type != 0) return type;
    if (controller == 0) {
        int status = 0;
        const int inch = read_nc_number(0, 0, "I_INCH", status);
        if (status != 0) return status;
        flag = inch != 0 ? 1 : 0;
        return 0;
    }
    char text[kItemRoom] = {};
    const int status = Kvtif().NcGetInformation("I_G20", text, 0);
    if (status != 0) return status;
    // The item is a raw byte, not a digit: a character '0' here would count as inch, its code
    // being 48.
    flag = static_cast<unsigned char>(text[0]) != 0 ? 1 : 0;
    return 0;
}

int GetTandemAxisNumber(int serialAxis, int& partner) {
    partner = 0;
    char text[kItemRoom] = {};
    if (Kvtif().NcGetInformation("TANDEM_AXISNUM", text, serialAxis) != 0) return kNcInfoUnknown;
    // A text without a leading number becomes 0, which means no partner.
    partner = std::atoi(text);
    return 0;
}

int IsTandemAxis(int axisCount, int serialAxis, int asMaster, int& isTandem) {
    isTandem = 0;
    int result = 0;
    for (int axis = 0; axis < axisCount; ++axis) {
        int partner = 0;
        result = GetTandemAxisNumber(axis, partner);
        // The partner is 1-based and serialAxis 0-based: partner 3 names serial axis 2. An axis
        // named as a partner is tandem in either case; the axis that names one counts only when
        // asMaster is 1. A failed query leaves partner at 0, so that axis is passed over.
        if (partner > 0 && (partner == serialAxis + 1 || (axis == serialAxis && asMaster == 1))) {
            isTandem = 1;
            break;
        }
    }
    return result;
}

int FindTandemMaster(const CAdjustInfoAry& targets, int asMaster, int& master) {
    master = -1;
    int result = 0;
    for (int axis = 0; axis < targets.m_nNcAxisCount; ++axis) {
        int partner = 0;
        result = GetTandemAxisNumber(axis, partner);
        if (partner <= 0) continue;
        // The bounds check has to stand before the index. Partner 3 selects targets[2], and a
        // selected partner wins over the axis that names it, which is tried next and only when
        // asMaster is 1.
        if (partner - 1 < targets.GetSize() && targets[partner - 1].m_nSelected != 0) {
            master = partner - 1;
            return 0;
        }
        if (targets[axis].m_nSelected != 0 && asMaster == 1) {
            master = axis;
            return 0;
        }
    }
    return result;
}

int CheckTuningSwitches(int controllerType) {
    constexpr int kSwitchRoom = 260;
    constexpr int kTuningOff = 850;
    constexpr int kSamplingOff = 851;
    int supported = 0;
    const bool request =
        controllerType == 0 && Kvtif().CheckNcStatusForKVTFunction(0, &supported) == 0 && supported != 0;
    // The items come as the NC's bytes: 0 in the first means off.
    char value[kSwitchRoom] = {};
    // Only an answered 0 counts as off; a failed read does not block the tuning.
    if (Kvtif().NcGetInformation("KVT", value, 0) == 0 && value[0] == 0) return kTuningOff;
    if (controllerType == 0 && !request) {
        char aux[kSwitchRoom] = {};
        if (Kvtif().NcGetInformation("AUX08", aux, 0) == 0 && aux[0] == 0) return kSamplingOff;
    }
    if (request) {
        const int off = 0;
        Kvtif().SetKVTRequestToCNCFunction(&off);
    }
    return 0;
}

int CheckAmpConnection(int serialAxis, const char* axisName) {
    char text[kItemRoom] = {};
    const int result = Kvtif().NcGetInformation("AMP_CONNECTION", text, serialAxis);
    if (result != 0) {
        AfxMessageBox(LoadText(IDS_NC_LINK_FAILED), MB_ICONERROR);
        return result;
    }
    // Code 1 alone is the error; other values pass, as does a text without a number, which reads
    // as 0.
    if (std::atoi(text) == kAmpNotConnected) {
        CString message;
        message.Format(LoadText(IDS_NO_AMPLIFIER).GetString(), axisName != nullptr ? axisName : "");
        AfxMessageBox(message, MB_ICONERROR);
        return -1;
    }
    return 0;
}

int CheckProjectMatchesNc(const char* projectFile, int system, int axis, int& matches) {
    matches = 0;
    int result = 0;
    int machine = 0;
    int gcode = 0;
    if (ReadProjectNumber(projectFile, "Machine", "MachineInfo", machine) == 0) result = -1;
    if (ReadProjectNumber(projectFile, "GCode", "Number", gcode) == 0) result = -1;
    int controller = -1;
    if (GetNcControllerType(controller) != 0) result = -1;
    // For every controller but type 0, an unknown one included, the two parameters are read at
    // system 0, axis 0, whatever the caller passed.
    if (controller != 0) {
        system = 0;
        axis = 0;
    }
    const int cmdtyp = read_nc_number(system, axis, "CMDTYP", result);
    const int absinc = read_nc_number(system, axis, "ABSINC", result);
    const auto any = [](int value, std::initializer_list<int> set) {
        for (const int v : set) {
            if (v == value) return true;
        }
        return false;
    };
    // A failed read gives -1, which is in none of the sets, so it cannot produce a match. Example:
    // machine 0 with CMDTYP 4 and G-code number 3 matches when ABSINC is 0, but not when it is 1.
    if (machine == 1) {
        matches = any(cmdtyp, {1, 2}) ? 1 : 0;
    } else if (machine == 0 && any(cmdtyp, {4, 6, 8})) {
        matches = any(gcode, {1, 3, 5}) && absinc == 0 ? 1 : 0;
    } else if (machine == 0 && any(cmdtyp, {3, 5, 7})) {
        matches = any(gcode, {0, 2, 4}) && absinc == 1 ? 1 : 0;
    }
    return result;
}

void TrimTrailingZeros(CString& text) {
    // A text without a point is a whole number: its zeros are digits.
    if (text.Find('.') < 0) return;
    // "1.500" becomes "1.5" and "2.000" becomes "2": the point goes only once no decimals are left
    // behind it.
    std::string value(text.view());
    while (!value.empty() && value.back() == '0') value.pop_back();
    if (!value.empty() && value.back() == '.') value.pop_back();
    text = value.c_str();
}

int SnapSpinDelta(int direction, int value, int step, int minimum, int maximum) {
    if (step <= 0) return 0;
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    const int r = value % step;
    // Steps lie on multiples of step, counted from 0 and not from minimum. With step 5, value 7
    // gives +3 or -2 and lands on 10 or 5, while 10 gives +5 or -5. The delta belongs to the value
    // after clamping.
    if (direction > 0) return step - r;
    return r == 0 ? -step : -r;
}

int FindDoubleIndex(const double* values, int count, double value) {
    for (int i = 0; i < count; ++i) {
        // The comparison is exact, so value should be taken from the same table; a rounded or
        // recalculated number may miss. Duplicates give the first index.
        if (values[i] == value) return i;
    }
    return -1;
}

double FindLargestNotAbove(const double* values, int count, double limit, int& index) {
    if (count <= 0) return 0.0;
    int found = -1;
    // The scan stops at the first larger value and so needs ascending order: {1, 2, 5} with limit
    // 3 gives 2 at index 1. When even the first value is above the limit, that value is returned
    // and index stays as it was.
    for (int i = 0; i < count && values[i] <= limit; ++i) found = i;
    if (found < 0) return values[0];
    index = found;
    return values[found];
}

double FindNextAbove(const double* values, int count, double limit, int& index) {
    if (count <= 0) return 0.0;
    int found = -1;
    // With {1, 2, 5} a limit of 3 gives 5 at index 2, and so does a limit of 2.5 or 5. A limit
    // below 1 gives 1 and leaves index unchanged.
    for (int i = 0; i < count && values[i] <= limit; ++i) found = i;
    if (found < 0) return values[0];
    // At or above the last element nothing follows: the last element stands.
    const int next = found + 1 < count ? found + 1 : found;
    index = next;
    return values[next];
}

int IsValidNumberText(const char* text, int allowNegative, int& points, int allowDecimals) {
    if (text == nullptr || *text == '\0') return 0;
    if (std::strcmp(text, ".") == 0 || std::strcmp(text, "-") == 0) return 0;
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::strchr("0123456789.-", *p) == nullptr) return 0;
        // A minus is accepted only as the first character, and only where negatives are allowed.
        if (*p == '-' && (p != text || allowNegative == 0)) return 0;
        if (*p == '.' && ++count > 1) return 0;
    }
    if (count > 0 && allowDecimals == 0) return 0;
    // Written only for an accepted text: 0 for a whole number, 1 for one with a point.
    points = count;
    return 1;
}

bool IsNcIfReady() { return Kvtif().IsReady(); }

void ConfirmReleaseTransfer() {
    constexpr int kReleased = 1;
    while (AfxMessageBox(LoadText(IDS_RELEASE_FAILED), MB_OKCANCEL | MB_ICONWARNING) != IDCANCEL) {
        if (Kvtif().ReleaseTran() == 0) break;
    }
    // Set on both ways out, after a successful release as well as after a cancel.
    Kvtif().SetReleaseTranFlg(kReleased);
}

}  // namespace framework
