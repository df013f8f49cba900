// plugins/linkconfig/route_dialogs.cpp
#include "plugins/linkconfig/route_dialogs.h"

#include <utility>

#include "platform/message_box.h"
#include "plugin_framework/strings.h"
#include "plugins/linkconfig/serial_comm.h"
#include "plugins/linkconfig/strings.h"

namespace linkconfig {

namespace {

using framework::LoadText;
using platform::uikit::Kind;
using platform::uikit::kStyleDefault;

// The static texts: every control of a dialog has an id of its own.
constexpr UINT kEtherPromptLabel = 1001;
constexpr UINT kFamilyLabel = 1002;
constexpr UINT kAddressLabel = 1003;
// The serial dialog reuses 1001 to 1003 of the Ethernet dialog; ids have to differ only within one
// dialog.
constexpr UINT kSerialPromptLabel = 1001;
constexpr UINT kPortLabel = 1002;
constexpr UINT kBaudRateLabel = 1003;

// The NC families of the Ethernet route: what the list shows, the
// controller word and the port they are reached on.
struct NcFamily {
    const char* item;
    const char* controller;
    const char* port;
};
constexpr NcFamily kFamilies[] = {{"R52/R58", "R5QT", "683"}, {"R47", "R31", "64758"}};
// Index in kFamilies and also the position in the combo box, which is filled in table order. The
// selection in OnInitDialog and the lookup in OnOK use 0 and 1 directly, so reordering the table
// means changing them too.
constexpr int kTcpControllerFamily = 1;

constexpr const char* kBaudRates[] = {"9600", "19200", "38400"};

}  // namespace

INT_PTR CRouteDetailDlg::RunSettingsDialog(CString& first, CString& second) {
    // The members must be set before DoModal, because OnInitDialog of the derived dialogs fills
    // the controls from them. Their OnOK stores the edited texts back, and the caller's strings
    // change only after IDOK.
    m_strFirst = first;
    m_strSecond = second;
    const INT_PTR result = DoModal();
    if (result == IDOK) {
        first = m_strFirst;
        second = m_strSecond;
    }
    return result;
}

CEtherSetDlg::CEtherSetDlg(CDialogLogic* pParentWnd) : CRouteDetailDlg(IDD_ETHER_SET, pParentWnd) {
    AddControls({{kEtherPromptLabel, Kind::Label, LoadText(IDS_ETHER_PROMPT).GetString(), 0, 0, 2},
                 {kFamilyLabel, Kind::Label, "NC", 1, 0},
                 {IDC_NC_FAMILY, Kind::Combo, "", 1, 1},
                 {kAddressLabel, Kind::Label, LoadText(IDS_IP_ADDRESS).GetString(), 2, 0},
                 {IDC_IP_ADDRESS, Kind::Edit, "", 2, 1},
                 {IDOK, Kind::Button, "OK", 3, 0, 1, kStyleDefault},
                 {IDCANCEL, Kind::Button, LoadText(IDS_CANCEL).GetString(), 3, 1}});
}

BOOL CEtherSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(IDS_ETHER_CAPTION));
    const int comma = m_strFirst.Find(',');
    SetDlgItemText(IDC_IP_ADDRESS, comma < 0 ? m_strFirst : m_strFirst.Left(comma));
    for (const NcFamily& family : kFamilies) Controls().AddString(IDC_NC_FAMILY, family.item);
    // A controller word other than R31, an empty one included, selects the first family.
    Controls().SetCurSel(IDC_NC_FAMILY, m_strSecond == kFamilies[kTcpControllerFamily].controller ? 1 : 0);
    return TRUE;
}

void CEtherSetDlg::OnOK() {
    CString address;
    GetDlgItemText(IDC_IP_ADDRESS, address);
    const NcFamily& family =
        Controls().GetText(IDC_NC_FAMILY) == kFamilies[kTcpControllerFamily].item ? kFamilies[1] : kFamilies[0];
    const CString tcp = address + "," + family.port;
    // The stored value is "address,port": an address that holds the
    // separator or a blank, or leaves no room for the port, would break it.
    if (address.FindOneOf(", \t") >= 0 || tcp.GetLength() > kSettingRoom) {
        AfxMessageBox(LoadText(framework::IDS_INVALID_INPUT), MB_ICONERROR);
        GotoDlgCtrl(IDC_IP_ADDRESS);
        // Returning without EndDialog keeps the dialog open for a correction, with both members
        // unchanged.
        return;
    }
    m_strFirst = tcp;
    m_strSecond = family.controller;
    EndDialog(IDOK);
}

// An empty folder, the default, stands for kSystemTtyFolder.
CSerialSetDlg::CSerialSetDlg(CDialogLogic* pParentWnd, std::string ttyFolder)
    : CRouteDetailDlg(IDD_SERIAL_SET, pParentWnd), m_ttyFolder(ttyFolder.empty() ? kSystemTtyFolder : std::move(ttyFolder)) {
    AddControls({{kSerialPromptLabel, Kind::Label, LoadText(IDS_SERIAL_PROMPT).GetString(), 0, 0, 2},
                 {kPortLabel, Kind::Label, LoadText(IDS_PORT).GetString(), 1, 0},
                 {IDC_PORT, Kind::Combo, "", 1, 1},
                 {kBaudRateLabel, Kind::Label, LoadText(IDS_BAUD_RATE).GetString(), 2, 0},
                 {IDC_BAUD_RATE, Kind::Combo, "", 2, 1},
                 {IDOK, Kind::Button, "OK", 3, 0, 1, kStyleDefault},
                 {IDCANCEL, Kind::Button, LoadText(IDS_CANCEL).GetString(), 3, 1}});
}

BOOL CSerialSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(IDS_SERIAL_CAPTION));
    CSerialComm ports;
    // The error code is not needed here, as a failed read leaves the list empty.
    ports.Enumerate(m_ttyFolder);
    if (ports.GetSize() == 0) return TRUE;
    // A stored port that is not listed falls back to the first one.
    int selected = 0;
    for (int i = 0; i < ports.GetSize(); ++i) {
        Controls().AddString(IDC_PORT, ports.GetPortName(i));
        if (ports.GetPortName(i) == m_strFirst) selected = i;
    }
    Controls().SetCurSel(IDC_PORT, selected);
    // A stored rate outside the table likewise falls back to the first, 9600.
    int rate = 0;
    for (int i = 0; i < static_cast<int>(std::size(kBaudRates)); ++i) {
        Controls().AddString(IDC_BAUD_RATE, kBaudRates[i]);
        if (m_strSecond == kBaudRates[i]) rate = i;
    }
    Controls().SetCurSel(IDC_BAUD_RATE, rate);
    return TRUE;
}

void CSerialSetDlg::OnOK() {
    m_strFirst = Controls().GetText(IDC_PORT);
    m_strSecond = Controls().GetText(IDC_BAUD_RATE);
    EndDialog(IDOK);
}

}  // namespace linkconfig
