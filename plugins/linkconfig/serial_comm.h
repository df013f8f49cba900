// plugins/linkconfig/serial_comm.h
#pragma once
#include <string>

#include "platform/containers.h"
#include "platform/string.h"

namespace linkconfig {

// Where the system lists its serial devices: one folder per terminal device,
// those backed by hardware holding "device".
inline constexpr const char* kSystemTtyFolder = "/sys/class/tty";

// The serial ports of the system, by port number.
class CSerialComm {
public:
    struct CElm {
        CString m_strPortName;    // as the system names it, "ttyS0"
        CString m_strDeviceName;  // "/dev/ttyS0"
        int m_nPortNumber = -1;
    };

    // Lists the ports of the tty folder (injectable for tests): 0, or the
    // system's error code when the folder cannot be read (the list then empty).
    int Enumerate(const std::string& ttyFolder = kSystemTtyFolder);
    int GetSize() const { return static_cast<int>(m_ports.GetSize()); }
    CString GetPortName(int index) const;

private:
    CArray<CElm> m_ports;
};

// The number of a port name: the digits after "COM", or the trailing digits
// of a system name ("ttyS10" 10); -1 when it has none.
int GetComPortNumber(const CString& text);
bool IsAllDigits(const CString& text);

}  // namespace linkconfig
