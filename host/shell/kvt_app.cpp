// host/shell/kvt_app.cpp
#include "host/shell/kvt_app.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>

#include "graph/global_info.h"
#include "graph/ini_file.h"
#include "commfunc/file_ctrl.h"
#include "host/shell/document_adapter.h"
#include "host/shell/document_link.h"
#include "host/shell/kvt_ini_accessor.h"
#include "host/shell/main_frame.h"
#include "host/shell/shell_strings.h"
#include "platform/codec.h"
#include "platform/message_box.h"
#include "platform/files.h"
#include "platform/named_objects.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

CKVTApp* g_app = nullptr;
CKVTApp::DocumentFactory& document_factory() {
    static CKVTApp::DocumentFactory factory;
    return factory;
}

constexpr const char* kInstanceName = "KVTInstance";
constexpr const char* kNotFound = "NotFound";

// A share applies only strictly between 0 and 1; anything else would give
// one pane the whole window.
double share_or_default(int present, double value, double fallback) {
    return present != 0 && value > 0.0 && value < 1.0 ? value : fallback;
}

// Keeps a window's frame, edges and title bar included, to the place it was
// given. The toolkit sizes the window's inside, and a window manager adds its
// edges only once the window is mapped: the fit is made when the window is
// first shown on screen, and made again when the edges it counted with change,
// until the window manager's edges are in.
class FrameFit : public QObject {
public:
    FrameFit(QWidget& window, const QRect& place) : QObject(&window), m_window(window), m_place(place) {
        m_window.windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize) {
            // After the event has been handled, when the window's frame is up to date.
            QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit() {
        if (!m_window.windowHandle()->isExposed()) return;
        const QSize edges = m_window.frameGeometry().size() - m_window.size();
        if (m_fitted && edges == m_edges) return;
        m_fitted = true;
        m_edges = edges;
        m_window.resize(m_place.size() - edges);
        m_window.move(m_place.topLeft());
        // Without a window manager there are no edges, and it may still come.
        if (edges != QSize(0, 0)) deleteLater();
    }

    QWidget& m_window;
    const QRect m_place;
    QSize m_edges;
    bool m_fitted = false;
};

}  // namespace

CKVTApp::CKVTApp() { g_app = this; }

CKVTApp::~CKVTApp() {
    m_MainFrame.reset();
    shell::set_document_link(nullptr);
    m_Document.reset();
    if (g_app == this) g_app = nullptr;
}

CKVTApp* CKVTApp::Get() { return g_app; }

HWND CKVTApp::GetMainWnd() const { return m_pMainFrame != nullptr ? m_pMainFrame->GetSafeHwnd() : nullptr; }

void CKVTApp::SetDocumentFactory(DocumentFactory factory) { document_factory() = std::move(factory); }

CString CKVTApp::LocalIniPath() const { return CommFunc::CFileCtrl::GetLocalDirPath() + "KVT.ini"; }

UINT CKVTApp::GetProfileInt(const char* section, const char* key, int defaultValue) const {
    return GetPrivateProfileInt(section, key, defaultValue, m_strProfile);
}

CString CKVTApp::GetProfileString(const char* section, const char* key, const char* defaultValue) const {
    char buffer[1024] = {};
    GetPrivateProfileString(section, key, defaultValue, buffer, sizeof buffer, m_strProfile);
    return CString(buffer);
}

BOOL CKVTApp::WriteProfileString(const char* section, const char* key, const char* value) const {
    return WritePrivateProfileString(section, key, value, m_strProfile);
}

BOOL CKVTApp::InitInstance() {
    // One atomic try-lock: two programs starting together cannot both win.
    std::error_code error;
    m_Instance = platform::named::SingleInstanceLock::try_acquire(kInstanceName, error);
    if (!m_Instance) {
        if (error) std::fprintf(stderr, "axiotune: instance lock: %s\n", error.message().c_str());
        m_bSecondInstance = true;
        m_strProfile = shell::kSecondInstanceProfile;
        return FALSE;
    }

    PrepareLocalFolder();
    if (!CheckOsVersion()) {
        AfxMessageBox(shell::load_text(2001), MB_ICONWARNING);
        return FALSE;
    }
    m_strModulePath = CommFunc::CFileCtrl::GetModuleDirPath();
    m_strProfile = LocalIniPath();
    LoadIniSettings();
    m_RecentFiles.Load(m_strProfile);
    m_bRecentFilesLoaded = true;

    // The program's own document unless a test puts another in its place.
    m_Document = document_factory() ? document_factory()() : std::make_unique<shell::KvtDocument>();
    m_pDoc = m_Document.get();
    shell::set_document_link(m_pDoc);
    m_MainFrame = std::make_unique<CMainFrame>(*this);
    if (!ProcessCommandLine()) {
        // As a document that cannot be opened takes its new window with it.
        m_MainFrame.reset();
        return FALSE;
    }
    if (m_OpeningGeometry) {
        // The place is the frame's: the window's edges and title go inside it.
        m_MainFrame->setGeometry(*m_OpeningGeometry);
        m_MainFrame->show();
        new FrameFit(*m_MainFrame, *m_OpeningGeometry);
    } else {
        // A window manager maximises the frame; without one it would keep its small default size, so its
        // normal size is the screen's work area as well.
        if (QScreen* screen = m_MainFrame->screen()) m_MainFrame->setGeometry(screen->availableGeometry());
        m_MainFrame->showMaximized();
    }

    m_Plugin.SetFrame({[this] { return m_pMainFrame->GetWindowTitle(); },
                       [this](const CString& title) { m_pMainFrame->SetWindowTitle(title); }});
    m_Plugin.ScanPlugins();
    int userLevel = 1;
    if (CGlobalInfo* info = shell::document_link().GetGlobalInfo()) userLevel = info->m_iUserLevel;
    m_MainFrame->BuildToolsMenu(m_Plugin, userLevel);

    ResetMSigGainSettings();
    WriteProfileString("LinkConfig", "NCConnectCheck", "0");
    return TRUE;
}

int CKVTApp::ExitInstance() {
    if (!m_bSecondInstance && m_strProfile.Compare(shell::kSecondInstanceProfile) != 0 && !m_strProfile.IsEmpty()) {
        SaveIniSettings();
        if (m_bRecentFilesLoaded) m_RecentFiles.Save(m_strProfile);
    }
    m_Instance.reset();
    return 0;
}

BOOL CKVTApp::ProcessCommandLine() {
    // The first argument that is not an option names a document; without one
    // the program starts with its empty document. The program takes no option
    // of its own (the toolkit has taken its own out): each is ignored, and
    // said so, so that a mistyped command is not silently taken.
    for (const CString& argument : m_CommandLine) {
        if (!argument.IsEmpty() && argument[0] == '-') {
            std::fprintf(stderr, "axiotune: ignoring the unknown option %s (usage: axiotune [FILE])\n",
                         platform::codec::to_utf8(argument.view()).c_str());
        }
    }
    const auto file = std::find_if(m_CommandLine.begin(), m_CommandLine.end(),
                                   [](const CString& argument) { return !argument.IsEmpty() && argument[0] != '-'; });
    if (file == m_CommandLine.end()) return TRUE;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(platform::fs::from_system_path(file->view()), error);
    const bool readable = !error && std::filesystem::is_regular_file(path, error) && std::ifstream(path).is_open();
    if (!readable) {
        std::fprintf(stderr, "axiotune: cannot open %s\n", path.string().c_str());
        return FALSE;
    }
    m_RecentFiles.Add(CString(platform::fs::to_system_path(path)));
    return TRUE;
}

void CKVTApp::PrepareLocalFolder() {
    CKvtIniFile kvt;
    kvt.CopyFileLocal();
    CKvtIfComIniFile kvtifcom;
    kvtifcom.CopyFileLocal();
    CMesFuncIniFile probeHub;
    probeHub.CopyFileLocal();

    const CString local = CommFunc::CFileCtrl::GetLocalDirPath();
    std::error_code error;
    platform::fs::make_directories(platform::fs::from_system_path((local + "log/").view()), error);

    const CString program = CommFunc::CFileCtrl::GetModuleDirPath();
    CommFunc::CFileCtrl::CopyDirectory(program + "Program/", local + "Program/");
    CommFunc::CFileCtrl::CopyDirectory(program + "Program_Measure/", local + "Program_Measure/");
}

BOOL CKVTApp::CheckOsVersion() {
    CKvtIniFile kvt;
    // The check accepts only the two operating-system versions the settings
    // name; this program never runs on either, so asking for it refuses.
    return kvt.GetOsCheckFlg() ? FALSE : TRUE;
}

void CKVTApp::LoadIniSettings() {
    const CKvtIniAccessor ini(LocalIniPath());
    for (int i = 0; i < 12; ++i) {
        CString key;
        key.Format("Button%d", i + 1);
        m_iFunctionKey[static_cast<size_t>(i)] = 0;
        ini.GetIntStrict("FloatingBar", key, m_iFunctionKey[static_cast<size_t>(i)]);
    }
    double value = 0.0;
    int present = ini.GetDouble("Splitter", "Rate", value);
    m_dGraphRate = share_or_default(present, value, shell::kDefaultGraphRate);
    present = ini.GetDouble("Splitter", "Rate_Right", value);
    m_dTextRate = share_or_default(present, value, shell::kDefaultTextRate);
    m_iFFTFrqEditable = 0;
    ini.GetBool("GraphSetting", "FFTFrqEditable", m_iFFTFrqEditable);
    for (int i = 0; i < 26; ++i) {
        const char key[2] = {static_cast<char>('a' + i), '\0'};
        char buffer[129] = {};
        GetPrivateProfileString("ShortCut", key, kNotFound, buffer, sizeof buffer, ini.GetPath());
        CString name(buffer);
        if (name.Compare(kNotFound) == 0) name.Empty();
        m_strShortCut[static_cast<size_t>(i)] = name;
    }
    m_iMemoSaveMaxLine = static_cast<int>(GetPrivateProfileInt("CommonSetting", "MemoSaveMaxLine", 100, ini.GetPath()));
}

void CKVTApp::SaveIniSettings() {
    const CKvtIniAccessor ini(m_strProfile);
    ini.WriteDouble("Splitter", "Rate", m_dGraphRate);
    ini.WriteDouble("Splitter", "Rate_Right", m_dTextRate);
    for (int i = 0; i < 26; ++i) {
        const char key[2] = {static_cast<char>('a' + i), '\0'};
        WriteProfileString("ShortCut", key, m_strShortCut[static_cast<size_t>(i)]);
    }
}

void CKVTApp::ResetMSigGainSettings() {
    if (static_cast<int>(GetProfileInt("CommonSetting", "TestMSigGain", 1)) != 0) return;
    int axes = static_cast<int>(GetProfileInt("CommonSetting", "AxisCount", 0));
    if (axes < 0) axes = 0;
    if (axes > shell::kMaxResetAxes) axes = shell::kMaxResetAxes;
    const CString local = LocalIniPath();
    for (int i = 0; i < axes; ++i) {
        CString key;
        key.Format("Axis%d", i);
        for (const char* section : {"MsignalAmplitude", "VelocityFB_PP", "CurrentFB_PP"}) {
            WriteProfileString(section, key, "0");
        }
        CString edit;
        edit.Format("Axis%d_MSignalAmplitude_Edit", i);
        CString text;
        if (!CommFunc::GetIniString(local, "FreqRsps", edit, text)) continue;
        WritePrivateProfileString("FreqRsps", edit, "0", local);
        for (const char* suffix : {"_MSignalAmplitude", "_VelocityFB_PP", "_CurrentFB_PP"}) {
            CString name;
            name.Format("Axis%d%s", i, suffix);
            WritePrivateProfileString("FreqRsps_MSigGain", name, "0", local);
        }
    }
}
