// kvtif/comm_settings.cpp
// The connection settings: device, baud rate, network address and controller
// model, in [KezIoSetting] of KVT.ini and the serial sections of kvtifcom.ini.
#include <cctype>
#include <cstring>

#include "kvtif/kvtif.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "platform/profile.h"

namespace {

// Reads and writes the connection settings by key name, straight from and to the ini files, with
// nothing cached between calls. The stored Device decides where two other settings live: a serial
// device names the section of kvtifcom.ini that holds its baud rate, and a TCP device is itself
// the entry name of its address. Device therefore has to be set before Baudrate or TCP, or those
// land under the previous device.
constexpr char kSection[] = "KezIoSetting";
// The NC address used when none is configured: the simulated NC on this
// machine, so a fresh installation never reaches out to a network it does not know.
constexpr char kDefaultAddress[] = "127.0.0.1,683";
// CommGetParameter is given no buffer size, so the caller's value must have room for this many
// characters, terminator included.
constexpr DWORD kValueSize = 32;

const char* kvt_ini() { return kvtif::paths().kvt_ini.c_str(); }

void read_device(const char* fallback, char* device) {
    GetPrivateProfileString(kSection, "Device", fallback, device, kValueSize, kvt_ini());
}

bool serial_device(const char* device) {
    // device[3] is looked at only after "COM" has matched, so it is at worst the terminator.
    // "COM12" passes on its first digit, and "COMX" does not.
    return std::strncmp(device, "COM", 3) == 0 && std::isdigit(static_cast<unsigned char>(device[3]));
}

void set_value(char* value, const char* text) {
    std::strncpy(value, text, kValueSize - 1);
    // strncpy writes no terminator when the text fills the buffer.
    value[kValueSize - 1] = '\0';
}

}  // namespace

extern "C" {

int CommGetParameter(const char* key, char* value) {
    WriteTraceLine("CommGetParameter (%s, ...)\n", key ? key : "(null)");
    if (!key || !value) return kvtif::kFailed;
    char device[kValueSize] = {};
    if (std::strcmp(key, "Device") == 0) {
        read_device("TCP", value);
        // The fallback covers only a missing entry. A stored device with another prefix is
        // answered as TCP here, while the file keeps its text.
        if (std::strncmp(value, "COM", 3) != 0 && std::strncmp(value, "TCP", 3) != 0) set_value(value, "TCP");
        return kvtif::kOk;
    }
    if (std::strcmp(key, "Baudrate") == 0) {
        // With no Device stored, this key assumes COM1 and the TCP key assumes TCP, so both still
        // get an answer.
        read_device("COM1", device);
        if (serial_device(device)) {
            GetPrivateProfileString(device, "Baudrate", "9600", value, kValueSize,
                                    kvtif::paths().kvtifcom_ini.c_str());
            return kvtif::kOk;
        }
        // A failed query still fills value with a usable default, so the return code alone tells
        // the two apart.
        set_value(value, "9600");
        WriteTraceLine("[Machine01]Device=%.3s%c\n", device, device[0] && device[1] && device[2] ? device[3] : ' ');
        return kvtif::kFailed;
    }
    if (std::strcmp(key, "TCP") == 0) {
        read_device("TCP", device);
        if (std::strncmp(device, "TCP", 3) == 0) {
            // The whole device string is the entry name: with Device=TCP1 the address is read from
            // the entry TCP1.
            GetPrivateProfileString(kSection, device, kDefaultAddress, value, kValueSize, kvt_ini());
            return kvtif::kOk;
        }
        set_value(value, kDefaultAddress);
        WriteTraceLine("[Machine01]Device=%.3s\n", device);
        return kvtif::kFailed;
    }
    if (std::strcmp(key, "Controller") == 0) {
        GetPrivateProfileString(kSection, "Controller", "R5QT", value, kValueSize, kvt_ini());
        return kvtif::kOk;
    }
    set_value(value, kDefaultAddress);
    WriteTraceLine("Function parameter error:name=%s\n", key);
    return kvtif::kFailed;
}

int CommSetParameter(const char* key, const char* value) {
    WriteTraceLine("CommSetParameter(%s, %s)\n", key ? key : "(null)", value ? value : "(null)");
    if (!key || !value) return kvtif::kFailed;
    char device[kValueSize] = {};
    if (std::strcmp(key, "Device") == 0) {
        WritePrivateProfileString(kSection, "Device", value, kvt_ini());
        return kvtif::kOk;
    }
    if (std::strcmp(key, "Baudrate") == 0) {
        read_device("COM1", device);
        // Nothing is written when the stored device is of the other type, as there is no section
        // to put the rate in.
        if (!serial_device(device)) return kvtif::kFailed;
        WritePrivateProfileString(device, "Baudrate", value, kvtif::paths().kvtifcom_ini.c_str());
        return kvtif::kOk;
    }
    if (std::strcmp(key, "TCP") == 0) {
        read_device("TCP", device);
        if (std::strncmp(device, "TCP", 3) != 0) return kvtif::kFailed;
        WritePrivateProfileString(kSection, device, value, kvt_ini());
        return kvtif::kOk;
    }
    if (std::strcmp(key, "Controller") == 0) {
        WritePrivateProfileString(kSection, "Controller", value, kvt_ini());
        return kvtif::kOk;
    }
    return kvtif::kFailed;
}

}  // extern "C"
