// plugins/linkconfig/port_set_dlg.cpp
#include "plugins/linkconfig/port_set_dlg.h"

#include <cstdlib>
#include <cstring>

#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugins/linkconfig/route_dialogs.h"
#include "plugins/linkconfig/strings.h"
#include "plugins/linkconfig/version_disp_dlg.h"

namespace linkconfig {

namespace {

using framework::LoadText;
using platform::uikit::Kind;

// Runs the route dialog over the settings kept by the NC interface library: keys are read into a
// record, edited as a working copy, written back and tried by reloading the library. Three records
// carry the state: m_read is what was found and what Cancel restores, m_written is the last state
// handed to the settings, and m_working takes the edits. OnInitDialog must fill them before a
// button is handled. Test and Version both go through Apply and then CheckLinkedNc, while OK
// writes nothing itself.
constexpr int kValueRoom = 32;
// The static texts: every control of a dialog has an id of its own.
constexpr UINT kPromptLabel = 1001;
constexpr UINT kRouteGroup = 1002;
constexpr const char* kDefaultEtherDevice = "TCP1";
constexpr const char* kDefaultSerialDevice = "COM1";

CString Setting(const char* key) {
    // Zeroed, so a read that stores nothing comes back as an empty text.
    char value[kValueRoom] = {};
    framework::Kvtif().CommGetParameter(key, value);
    return CString(value);
}

// Unloads the library with this plug-in's type and loads it again.
void ReloadLibrary() {
    // Opening the link is left to the caller: Apply does so after the reload, OnCancel does not.
    framework::Kvtif().Unload(framework::kPinLinkConfig);
    framework::Kvtif().Load();
}

}  // namespace

CPortSetDlg::CPortSetDlg(CDialogLogic* pParentWnd) : CDialogLogic(IDD_PORT_SET, pParentWnd) {
    // The serial radio starts disabled; OnInitDialog depends on that state when the stored route
    // is serial.
    AddControls({{kPromptLabel, Kind::Label, LoadText(IDS_ROUTE_PROMPT).GetString(), 0, 0, 3},
                 {kRouteGroup, Kind::Group, LoadText(IDS_ROUTE_GROUP).GetString(), 1, 0, 2},
                 {IDC_ROUTE_ETHERNET, Kind::Radio, LoadText(IDS_ETHERNET).GetString(), 2, 0, 1,
                  platform::uikit::kStyleGroup},
                 {IDC_ROUTE_SERIAL, Kind::Radio, LoadText(IDS_SERIAL).GetString(), 2, 1, 1,
                  platform::uikit::kStyleDisabled},
                 // Below the group, which frames the two routes alone.
                 {IDC_DETAILS, Kind::Button, LoadText(IDS_DETAILS).GetString(), 3, 0},
                 {IDC_TEST, Kind::Button, LoadText(IDS_TEST).GetString(), 3, 1},
                 {IDC_VERSION, Kind::Button, LoadText(IDS_VERSION).GetString(), 3, 2},
                 {IDOK, Kind::Button, "OK", 4, 1, 1, platform::uikit::kStyleDefault},
                 {IDCANCEL, Kind::Button, LoadText(IDS_CANCEL).GetString(), 4, 2}});
}

void CPortSetDlg::ReadSettings(CRouteRecord& record) {
    // The first three letters of the device pick the route. "COM3" gives the serial route with
    // COM3 and leaves TCP1 as the Ethernet device; an empty device gives Ethernet with TCP1.
    const CString device = Setting("Device");
    record.m_strSerialDevice = kDefaultSerialDevice;
    record.m_strEtherDevice = kDefaultEtherDevice;
    if (device.Left(3) == "COM") {
        record.m_nRoute = IDC_ROUTE_SERIAL;
        record.m_strSerialDevice = device;
    } else {
        // A device of neither kind shows the Ethernet route with its default device.
        record.m_nRoute = IDC_ROUTE_ETHERNET;
        if (device.Left(3) == "TCP") record.m_strEtherDevice = device;
    }
    record.m_strBaudRate = Setting("Baudrate");
    record.m_strTcp = Setting("TCP");
    record.m_strController = Setting("Controller");
}

bool CPortSetDlg::WriteSettings(const CRouteRecord& record) {
    auto& kvtif = framework::Kvtif();
    // Results are OR-ed, so a refused key does not keep the later ones from being written, yet
    // still makes the whole call return false.
    int result = 0;
    if (record.m_nRoute == IDC_ROUTE_SERIAL) {
        result |= kvtif.CommSetParameter("Device", record.m_strSerialDevice);
        result |= kvtif.CommSetParameter("Baudrate", record.m_strBaudRate);
    } else {
        result |= kvtif.CommSetParameter("Device", record.m_strEtherDevice);
        result |= kvtif.CommSetParameter("TCP", record.m_strTcp);
    }
    result |= kvtif.CommSetParameter("Controller", record.m_strController);
    // Set even when a key was refused, since others may have been stored and Cancel has to put
    // them back.
    m_bWritten = true;
    return result == 0;
}

int CPortSetDlg::GetKvtParameter() {
    char text[kValueRoom] = {};
    if (framework::Kvtif().NcGetInformation("KVT", text, 0) != 0) return -1;
    // The byte's numeric value counts, not a digit: 0x01 gives 1, while the character "1" (49)
    // gives -1.
    const int value = static_cast<unsigned char>(text[0]);  // the switch is one byte
    return value == 0 || value == 1 ? value : -1;
}

BOOL CPortSetDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    SetWindowText(LoadText(framework::IDS_PLUGIN_NAME));
    ReadSettings(m_read);
    // Both copies are taken before a disabled route is swapped below. With COM3 stored, m_read and
    // m_written stay serial while m_working moves to Ethernet, so the first Apply sees a
    // difference and writes, and Cancel can still restore COM3.
    m_working = m_read;
    m_written = m_read;
    if (!Controls().IsEnabled(m_working.m_nRoute)) {
        m_working.m_nRoute = m_working.m_nRoute == IDC_ROUTE_SERIAL ? IDC_ROUTE_ETHERNET : IDC_ROUTE_SERIAL;
    }
    CheckRadioButton(IDC_ROUTE_ETHERNET, IDC_ROUTE_SERIAL, m_working.m_nRoute);
    return TRUE;
}

void CPortSetDlg::OnClicked(UINT id) {
    switch (id) {
    case IDC_DETAILS: OnDetail(); break;
    case IDC_TEST: OnTest(); break;
    case IDC_VERSION: OnVersion(); break;
    // Ids without a case here, IDOK and IDCANCEL among them, belong to the base class.
    default: CDialogLogic::OnClicked(id); break;
    }
}

void CPortSetDlg::OnDetail() {
    // The radio buttons are asked because m_working.m_nRoute is brought up to date only in Apply.
    // The detail dialog changes m_working on OK alone, and nothing reaches the settings yet.
    if (GetCheckedRadioButton(IDC_ROUTE_ETHERNET, IDC_ROUTE_SERIAL) == IDC_ROUTE_SERIAL) {
        CSerialSetDlg dialog(this, m_ttyFolder);
        dialog.RunSettingsDialog(m_working.m_strSerialDevice, m_working.m_strBaudRate);
    } else {
        CEtherSetDlg dialog(this);
        dialog.RunSettingsDialog(m_working.m_strTcp, m_working.m_strController);
    }
}

bool CPortSetDlg::Apply() {
    m_working.m_nRoute = GetCheckedRadioButton(IDC_ROUTE_ETHERNET, IDC_ROUTE_SERIAL);
    // An unchanged record is not written again, but the library is reloaded either way, so each
    // Test or Version tries the link afresh.
    if (!(m_working == m_written)) {
        m_written = m_working;
        WriteSettings(m_working);
    }
    ReloadLibrary();
    auto& kvtif = framework::Kvtif();
    // The link is opened only on a loaded library that is not ready yet. The result of KvtNcIfInit
    // goes to SetNotInitialized, and IsReady then tells the outcome.
    if (kvtif.IsLoaded() && !kvtif.IsReady()) kvtif.SetNotInitialized(kvtif.KvtNcIfInit());
    return kvtif.IsReady();
}

bool CPortSetDlg::CheckLinkedNc(bool withIcons) {
    int type = -1;
    // The type starts at -1, so a call that reports success without setting it still counts as not
    // found.
    if (framework::GetNcControllerType(type) != 0 || type == -1) {
        AfxMessageBox(LoadText(IDS_NC_TYPE_NOT_FOUND), withIcons ? MB_ICONERROR : MB_OK);
        return false;
    }
    if (type == 1) return true;
    int supported = 0;
    framework::Kvtif().CheckNcStatusForKVTFunction(0, &supported);
    // Only bit 0 decides: 3 passes, while 2 goes on to the KVT item.
    if ((supported & 1) != 0) return true;
    switch (GetKvtParameter()) {
    case 1: return true;
    case 0: AfxMessageBox(LoadText(framework::IDS_ENABLE_TUNING), MB_ICONERROR); return false;
    default: AfxMessageBox(LoadText(framework::IDS_NC_READ_FAILED), MB_ICONERROR); return false;
    }
}

void CPortSetDlg::OnTest() {
    CWaitCursor wait;
    CString title;
    GetDlgItemText(IDC_TEST, title);
    if (!Apply()) {
        MessageBox(GetSafeHwnd(), LoadText(framework::IDS_LINK_FAILED), title, MB_ICONEXCLAMATION);
        return;
    }
    // On false CheckLinkedNc has already shown its own box, so nothing is added here.
    if (CheckLinkedNc(true)) MessageBox(GetSafeHwnd(), LoadText(IDS_LINK_OK), title, MB_ICONINFORMATION);
}

void CPortSetDlg::OnVersion() {
    CWaitCursor wait;
    if (!Apply()) {
        AfxMessageBox(LoadText(framework::IDS_LINK_FAILED), MB_ICONEXCLAMATION);
        return;
    }
    if (!CheckLinkedNc(false)) return;
    wait.Restore();
    CVersionDispDlg dialog(this);
    dialog.DoModal();
}

void CPortSetDlg::OnCancel() {
    if (m_bWritten) {
        // The old keys go back before the reload, so the library loads with them in place. Without
        // an earlier write both settings and library are left alone.
        WriteSettings(m_read);
        CWaitCursor wait;
        ReloadLibrary();
    }
    CDialogLogic::OnCancel();
}

}  // namespace linkconfig
