// host/shell/main_frame.h
#pragma once
#include <QMainWindow>
#include <array>
#include <map>
#include <vector>

#include "host/model/export.h"
#include "host/model/host_hooks.h"
#include "host/shell/function_bar.h"
#include "host/shell/menu.h"
#include "host/shell/status_bar.h"
#include "platform/string.h"
#include "platform/types.h"
#include "platform/window.h"

class CKVTApp;
class CPlugin;
class CGraphView;
class CTextView;
class CMemoView;
class CQVMaintSplitterWnd;
class CQVRightSplitterWnd;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;

// Command ids the frame handles itself.
constexpr UINT kIdFunctionBarToggle = 35002;
constexpr UINT kIdFunctionKeyFirst = 35050;
constexpr UINT kIdToolBarToggle = 59392;
constexpr UINT kIdStatusBarToggle = 59393;
constexpr UINT kIdAppExit = 57665;
constexpr UINT kIdAppAbout = 57664;

// Tool-mode bits of the document.
using model::kToolDrag;
using model::kToolMultiSearch;
using model::kToolSearch;
using model::kToolZoom;

// The main window: menus, tool bar, status bar and function bar, the two
// splitters with the graph, text and memo views, the accelerators, three
// one-shot timers and the registered messages of the measurement hand-off.
class AXIOTUNE_API CMainFrame : public QMainWindow {
public:
    explicit CMainFrame(CKVTApp& app);
    ~CMainFrame() override;

    // The handle that the platform's messages and timers reach.
    HWND GetSafeHwnd() const { return m_hWnd; }
    CString GetWindowTitle() const;
    void SetWindowTitle(const CString& title);

    shell::Menu& GetMainMenu() { return m_Menu; }
    // Fills the Tools popup from the plug-in host and shows the menus anew.
    void BuildToolsMenu(const CPlugin& plugin, int userLevel);
    CFunctionBar& GetFunctionBar() { return m_FunctionBar; }
    bool IsFunctionBarVisible() const;

    void SetStatusText(const CString& text);
    CString GetStatusText() const;
    // The status bar: the message pane and the four lock-state indicators.
    CStatusBar* GetStatusBar() { return &m_StatusBar; }

    // Runs a command as the menus, keys and buttons do.
    void OnCommand(UINT id);
    void OnTimer(UINT_PTR id);
    LRESULT OnMeasurementStartRequest();
    LRESULT OnMeasurementCancelled();
    LRESULT OnFreqRspsCancel();
    void OnInitMenu();
    // Item button k (1 .. 10).
    void ExecuteFunctionItem(int k);
    BOOL IsFunctionItemEnabled(int k);
    // Button 1000 .. 1011.
    void OnFunctionButton(int id);
    // A click of the graph view outside its cells while a prompt runs: over
    // button 1001 it decides, over 1002 it cancels.
    void OnPromptClickAt(const QPoint& global);

    CGraphView* GetGraphView() const { return m_pGraphView; }
    CTextView* GetTextView() const { return m_pTextView; }
    CMemoView* GetMemoView() const { return m_pMemoView; }
    CQVMaintSplitterWnd* GetMainSplitter() const { return m_pMainSplitter; }
    CQVRightSplitterWnd* GetRightSplitter() const { return m_pRightSplitter; }
    // The registered ids of "WM_MESSTART_REQ", "WM_MESCANCELED_REP", "FREQRSPS_CANCEL".
    UINT MessageStartRequest() const { return m_uMesStartReq; }
    UINT MessageCancelled() const { return m_uMesCanceledRep; }
    UINT MessageFreqRspsCancel() const { return m_uFreqRspsCancel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    void RebuildMenuBar();
    // Appends the items of source to target, its popups as sub-menus.
    void FillMenu(QMenu* target, const shell::Menu& source);
    // Shows one popup of the menu bar anew from its items; the others stay.
    void RebuildPopup(const shell::Menu& source);
    void CreateToolBar();
    void CreateStatusBar();
    // Shows pane index of the status bar (-1: lays all panes out anew).
    void ShowStatusPane(int index);
    void CreateFunctionBar();
    void CreateAccelerators();
    void CreateClient();
    void UpdateFunctionButtons();
    void LayoutFunctionBar();
    bool IsCommandEnabled(UINT id);
    bool IsCommandChecked(UINT id);
    static void ShowCheckMark(QAction* action, bool checked);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    CKVTApp& m_App;
    HWND m_hWnd = nullptr;
    UINT m_uMesStartReq = 0;
    UINT m_uMesCanceledRep = 0;
    UINT m_uFreqRspsCancel = 0;
    shell::Menu m_Menu;
    CFunctionBar m_FunctionBar;
    std::map<UINT, QAction*> m_Actions;
    // The menu bar's popup of each popup of m_Menu.
    std::map<const shell::Menu*, QMenu*> m_TopMenus;
    QToolBar* m_pToolBar = nullptr;
    QDockWidget* m_pFunctionDock = nullptr;
    QWidget* m_pFunctionWidget = nullptr;
    std::array<QPushButton*, 12> m_FunctionButtons{};
    CStatusBar m_StatusBar;
    std::vector<QLabel*> m_StatusPanes;
    CQVMaintSplitterWnd* m_pMainSplitter = nullptr;
    CQVRightSplitterWnd* m_pRightSplitter = nullptr;
    CGraphView* m_pGraphView = nullptr;
    CTextView* m_pTextView = nullptr;
    CMemoView* m_pMemoView = nullptr;
    bool m_bClientCreated = false;
};
