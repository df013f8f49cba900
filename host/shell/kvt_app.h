// host/shell/kvt_app.h
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QRect>

#include "host/model/export.h"
#include "host/shell/plugin.h"
#include "host/shell/recent_file_list.h"
#include "platform/string.h"
#include "platform/types.h"
#include "platform/window.h"

namespace platform::named {
class SingleInstanceLock;
}
namespace shell {
class DocumentLink;
class Menu;
}
class CMainFrame;
class CGraphView;
class CTextView;

// The application object: one instance, which keeps the program to a single
// running copy, prepares the per-user data folder, reads and saves the
// host's settings, opens the main window and has the plug-in host build the
// Tools menu.
class AXIOTUNE_API CKVTApp {
public:
    CKVTApp();
    CKVTApp(const CKVTApp&) = delete;
    CKVTApp& operator=(const CKVTApp&) = delete;
    virtual ~CKVTApp();

    // The one application object; null before it is made.
    static CKVTApp* Get();

    // The start-up sequence; FALSE ends the program before the event loop.
    BOOL InitInstance();
    // Saves the settings (unless this is a refused second instance) and
    // releases the instance lock; the exit code.
    int ExitInstance();

    void LoadIniSettings();
    void SaveIniSettings();
    void ResetMSigGainSettings();
    void PrepareLocalFolder();
    BOOL CheckOsVersion();

    // The settings profile: a full path, or the bare name "KVT_ERR.INI" in a
    // refused second instance.
    const CString& GetProfileName() const { return m_strProfile; }
    UINT GetProfileInt(const char* section, const char* key, int defaultValue) const;
    CString GetProfileString(const char* section, const char* key, const char* defaultValue) const;
    BOOL WriteProfileString(const char* section, const char* key, const char* value) const;

    CPlugin& GetPlugin() { return m_Plugin; }
    const CString& GetModulePath() const { return m_strModulePath; }
    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    // The main window's handle, for the timers and messages that plug-ins
    // address to it; null before it is made and after it has gone.
    HWND GetMainWnd() const;
    bool IsSecondInstance() const { return m_bSecondInstance; }

    // The program's arguments after the toolkit's own (CP932 texts); read by
    // the start-up's command-line processing.
    void SetCommandLine(std::vector<CString> arguments) { m_CommandLine = std::move(arguments); }
    const shell::RecentFileList& GetRecentFileList() const { return m_RecentFiles; }
    // The place the main window opens at, when the program was given one
    // (the toolkit's -qwindowgeometry): it then opens there, not maximised,
    // so that a window beside it stays free.
    void SetOpeningGeometry(std::optional<QRect> geometry) { m_OpeningGeometry = geometry; }

    // The document is made through this factory when the main window opens.
    using DocumentFactory = std::function<std::unique_ptr<shell::DocumentLink>()>;
    static void SetDocumentFactory(DocumentFactory factory);

    CPlugin m_Plugin;
    CString m_strModulePath;
    shell::DocumentLink* m_pDoc = nullptr;
    CGraphView* m_pGraphView = nullptr;
    CMainFrame* m_pMainFrame = nullptr;
    CTextView* m_pTextView = nullptr;
    double m_dGraphRate = 0.7;
    double m_dTextRate = 0.75;
    int m_iFFTFrqEditable = 0;
    std::array<int, 12> m_iFunctionKey{};
    std::array<CString, 26> m_strShortCut;
    int m_iMemoSaveMaxLine = 100;

private:
    CString LocalIniPath() const;
    // A file named on the command line must open; the document does not
    // read it, the recent-file list takes it. FALSE when it cannot be opened.
    BOOL ProcessCommandLine();

    CString m_strProfile;
    bool m_bSecondInstance = false;
    std::vector<CString> m_CommandLine;
    std::optional<QRect> m_OpeningGeometry;
    shell::RecentFileList m_RecentFiles{shell::kRecentFileCount};
    bool m_bRecentFilesLoaded = false;
    std::unique_ptr<platform::named::SingleInstanceLock> m_Instance;
    std::unique_ptr<shell::DocumentLink> m_Document;
    std::unique_ptr<CMainFrame> m_MainFrame;
};

namespace shell {
// The bare profile name a refused second instance switches to.
constexpr const char* kSecondInstanceProfile = "KVT_ERR.INI";
// Splitter shares outside (0, 1) fall back to these.
constexpr double kDefaultGraphRate = 0.7;
constexpr double kDefaultTextRate = 0.75;
// AxisCount of the M-signal reset is bounded so a damaged file cannot make
// the start-up write for ever.
constexpr int kMaxResetAxes = 256;
}  // namespace shell
