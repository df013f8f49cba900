// plugins/linkconfig/port_set_dlg.h
#pragma once
#include <string>

#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"

namespace linkconfig {

constexpr UINT IDD_PORT_SET = 554;
constexpr UINT IDC_ROUTE_ETHERNET = 1003;
constexpr UINT IDC_ROUTE_SERIAL = 1005;
constexpr UINT IDC_DETAILS = 1008;
constexpr UINT IDC_TEST = 1010;
constexpr UINT IDC_VERSION = 1013;

// How the NC interface library reaches the NC: the route and its details.
struct CRouteRecord {
    UINT m_nRoute = IDC_ROUTE_ETHERNET;
    CString m_strSerialDevice;
    CString m_strEtherDevice;
    CString m_strBaudRate;
    CString m_strTcp;
    CString m_strController;

    bool operator==(const CRouteRecord&) const = default;
};

// The communication route dialog: shows the route read from the library's
// settings, edits its details, and writes and tries them (Test, Version);
// Cancel puts back what was read.
class CPortSetDlg : public CDialogLogic {
public:
    explicit CPortSetDlg(CDialogLogic* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;
    void OnCancel() override;

    void OnDetail();
    void OnTest();
    void OnVersion();

    static void ReadSettings(CRouteRecord& record);
    // Writes the keys of the record's route; false when one is refused.
    bool WriteSettings(const CRouteRecord& record);
    // The NC information item KVT: 1 or 0, -1 when unreadable or another value.
    static int GetKvtParameter();

    // The system's tty folder the serial dialog lists (tests give their own).
    void SetTtyFolder(std::string folder) { m_ttyFolder = std::move(folder); }
    const CRouteRecord& GetWorking() const { return m_working; }

private:
    // Writes a changed working record, reloads the library and opens the
    // link; true when the link is up.
    bool Apply();
    // Whether the NC on the link can be tuned; false after the box that says
    // why (the controller-type box with its icon or without).
    static bool CheckLinkedNc(bool withIcons);

    CRouteRecord m_read;
    CRouteRecord m_written;
    CRouteRecord m_working;
    bool m_bWritten = false;
    std::string m_ttyFolder;
};

}  // namespace linkconfig
