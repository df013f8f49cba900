// plugins/linkconfig/serial_comm.cpp
#include "plugins/linkconfig/serial_comm.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace linkconfig {

// Finds the serial ports in a tty folder and orders them by the number in their names. Enumerate
// gathers the entries that hold "device", gets each number from GetComPortNumber and sorts;
// GetSize and GetPortName then read that result and see an empty list until it has run.
// IsAllDigits guards the "COM" form and refuses an empty text.
bool IsAllDigits(const CString& text) {
    if (text.IsEmpty()) return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

int GetComPortNumber(const CString& text) {
    // "COM12" gives 12; "COM" and "COM1a" give -1.
    if (text.Left(3) == "COM") return IsAllDigits(text.Mid(3)) ? std::atoi(text.Mid(3)) : -1;
    int start = text.GetLength();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    // For "ttyS10" start ends at 4, giving 10. A text of digits alone reaches 0 and gives -1.
    return start < text.GetLength() && start > 0 ? std::atoi(text.Mid(start)) : -1;
}

int CSerialComm::Enumerate(const std::string& ttyFolder) {
    m_ports.RemoveAll();
    std::error_code error;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(ttyFolder, error), end; !error && it != end; it.increment(error)) {
        if (std::filesystem::exists(it->path() / "device")) names.push_back(it->path().filename().string());
    }
    if (error) {
        m_ports.RemoveAll();
        return error.value();
    }
    // The folder's order is no order: the names first, then by number.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        CElm port;
        port.m_strPortName = name.c_str();
        port.m_strDeviceName = ("/dev/" + name).c_str();
        // Names without a number get -1 and so sort ahead of the numbered ones.
        port.m_nPortNumber = GetComPortNumber(port.m_strPortName);
        m_ports.Add(port);
    }
    // By exchange: each place takes the smallest number after it.
    for (INT_PTR i = 0; i + 1 < m_ports.GetSize(); ++i) {
        for (INT_PTR j = i + 1; j < m_ports.GetSize(); ++j) {
            // By name ttyS10 precedes ttyS2; comparing 10 with 2 swaps them.
            if (m_ports[j].m_nPortNumber < m_ports[i].m_nPortNumber) std::swap(m_ports[i], m_ports[j]);
        }
    }
    return 0;
}

CString CSerialComm::GetPortName(int index) const {
    return index >= 0 && index < GetSize() ? m_ports[index].m_strPortName : CString();
}

}  // namespace linkconfig
