// plugins/linkconfig/route_dialogs.h
#pragma once
#include <string>

#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"

namespace linkconfig {

constexpr UINT IDD_SERIAL_SET = 555;
constexpr UINT IDD_ETHER_SET = 556;
constexpr UINT IDC_IP_ADDRESS = 1004;
constexpr UINT IDC_BAUD_RATE = 1012;
constexpr UINT IDC_PORT = 1015;
constexpr UINT IDC_NC_FAMILY = 1019;

// Every setting value travels in a 32-byte field: 31 characters at most.
constexpr int kSettingRoom = 31;

// A detail dialog of the route: edits two texts of the caller's record,
// written back on OK only.
class CRouteDetailDlg : public CDialogLogic {
public:
    CRouteDetailDlg(UINT nIDTemplate, CDialogLogic* pParentWnd) : CDialogLogic(nIDTemplate, pParentWnd) {}
    // Runs the dialog modally on the two texts; the modal result.
    INT_PTR RunSettingsDialog(CString& first, CString& second);

protected:
    CString m_strFirst;
    CString m_strSecond;
};

// The Ethernet route: the NC family, which gives the controller word and
// the port, and the IP address.
class CEtherSetDlg : public CRouteDetailDlg {
public:
    explicit CEtherSetDlg(CDialogLogic* pParentWnd = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// The serial route: the port, of those the system has, and the baud rate.
class CSerialSetDlg : public CRouteDetailDlg {
public:
    explicit CSerialSetDlg(CDialogLogic* pParentWnd = nullptr, std::string ttyFolder = {});
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_ttyFolder;
};

}  // namespace linkconfig
