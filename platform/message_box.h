// platform/message_box.h
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/export.h"
#include "platform/types.h"
#include "platform/window.h"

// Buttons.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
// Icons.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
// Modality and placement.
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFMASK = 0x00000F00;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// The message-box service. Every box of the system goes through one presenter:
// the UI layer installs one that shows the box (and, for a box asked on a
// worker thread, shows it on the UI thread while the worker waits); tests
// install a scripted responder. With no presenter a box answers its default
// button and is written to stderr.
namespace platform::message_box {

struct Box {
    std::string text;     // CP932 bytes, as the caller gave them
    std::string caption;  // CP932 bytes
    UINT style = MB_OK;
    UINT help_id = 0;
    HWND owner = nullptr;
    std::thread::id thread;  // the thread that asked
};

// The answers a style's buttons give, left to right.
PLATFORM_API std::vector<int> buttons_of(UINT style);
// The answer of the style's default button (the first button when the default
// names a button the box does not have).
PLATFORM_API int default_answer(UINT style);

class PLATFORM_API Presenter {
public:
    virtual ~Presenter();
    // Called on the thread that asks; returns the answer.
    virtual int present(const Box& box) = 0;
    // Sounds the alert that goes with a refused input (the type names the
    // icon whose sound it is); nothing unless the presenter makes a sound.
    virtual void beep(UINT type);
};

// Installs the presenter (nullptr for none) and returns the previous one. The
// caller keeps it alive while installed.
PLATFORM_API Presenter* set_presenter(Presenter* presenter);

// Answers boxes for tests and records every box it was asked. Answers are taken
// from the queue in order; when the queue is empty, the function (when set)
// answers; else the default button answers. An answer that is not one of the
// box's buttons cannot happen on screen: the default button answers instead and
// the box is counted in mismatches().
class PLATFORM_API ScriptedResponder final : public Presenter {
public:
    ScriptedResponder();
    ~ScriptedResponder() override;
    void answer(int id);
    void answer_with(std::function<int(const Box&)> responder);
    int present(const Box& box) override;
    std::vector<Box> boxes() const;
    int mismatches() const;
    // Answers still queued.
    std::size_t unanswered() const;
    void beep(UINT type) override;
    // The type of every beep asked, in order.
    std::vector<UINT> beeps() const;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::function<int(const Box&)> m_responder;
    std::vector<Box> m_boxes;
    std::vector<UINT> m_beeps;
    int m_mismatches = 0;
};

// Installs a scripted responder for the lifetime of the guard.
class ScopedResponder {
public:
    ScopedResponder() : m_previous(set_presenter(&responder)) {}
    ~ScopedResponder() { set_presenter(m_previous); }
    ScopedResponder(const ScopedResponder&) = delete;
    ScopedResponder& operator=(const ScopedResponder&) = delete;
    ScriptedResponder responder;

private:
    Presenter* m_previous;
};

// The caption of boxes asked without one (AfxMessageBox): the application's
// title, "Axiotune" unless the application sets its own.
PLATFORM_API void set_application_title(std::string_view title);
PLATFORM_API std::string application_title();

// Asks the presenter.
PLATFORM_API int show(Box box);

}  // namespace platform::message_box

// A box captioned with the application's title.
PLATFORM_API int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// A box with the caller's caption; a null caption reads "Error", as on screen.
PLATFORM_API int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
// The alert sound of a refused input, through the installed presenter
// (MB_OK or an MB_ICON* type); silent without one.
PLATFORM_API BOOL MessageBeep(UINT uType);
