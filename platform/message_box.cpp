// platform/message_box.cpp
#include "platform/message_box.h"

#include <algorithm>
#include <atomic>
#include <cstdio>


namespace platform::message_box {

// Turns message-box and beep calls into calls on one process-wide presenter. AfxMessageBox and
// MessageBox fill a Box and pass it to show(), which stamps the asking thread and hands the box to
// the installed presenter, or logs it and takes the default button when there is none. The
// presenter pointer is atomic, while the application title has its own mutex. ScriptedResponder is
// a presenter that keeps its queue and records under one mutex and checks each scripted answer
// against the buttons of the box's style.
std::vector<int> buttons_of(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
    }
}

int default_answer(UINT style) {
    const auto buttons = buttons_of(style);
    // The default-button bits sit in the third hex digit, so the shift gives a zero-based index:
    // MB_YESNO | MB_DEFBUTTON2 is 0x104, index 1, IDNO. With MB_DEFBUTTON3 the index is 2, past
    // the two buttons, and IDYES is returned.
    const std::size_t index = (style & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

Presenter::~Presenter() = default;

void Presenter::beep(UINT) {}

namespace {

// Not owned: installing or replacing a presenter never deletes one.
std::atomic<Presenter*> g_presenter{nullptr};

std::mutex& title_mutex() {
    // Allocated once and never freed, so a box asked while static objects are being destroyed can
    // still read the title.
    static auto* m = new std::mutex;
    return *m;
}
std::string& title_storage() {
    static auto* t = new std::string("Axiotune");
    return *t;
}

// Bytes outside printable ASCII as \xNN: the log shows exactly what the box held.
std::string printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        // The backslash is escaped too, as \x5C, so a \xNN in the log cannot be mistaken for text
        // the box really held.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            // Room for the backslash, the x, two digits and the terminator; the unsigned char
            // keeps the value to two digits.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

int report_unanswered(const Box& box) {
    const int answer = default_answer(box.style);
    std::fprintf(stderr, "[message box] %s: %s (style 0x%X) -> %d\n", printable(box.caption).c_str(),
                 printable(box.text).c_str(), box.style, answer);
    return answer;
}

}  // namespace

// Swaps in one atomic step, so the caller gets exactly the presenter it replaced and can put it
// back later, as ScopedResponder does.
Presenter* set_presenter(Presenter* presenter) { return g_presenter.exchange(presenter); }

void set_application_title(std::string_view title) {
    std::lock_guard<std::mutex> guard(title_mutex());
    title_storage() = std::string(title);
}

std::string application_title() {
    std::lock_guard<std::mutex> guard(title_mutex());
    return title_storage();
}

int show(Box box) {
    // Overwrites whatever the caller left in the field, so it must run on the asking thread,
    // before any hand-over to another one.
    box.thread = std::this_thread::get_id();
    Presenter* presenter = g_presenter.load();
    if (presenter == nullptr) {
        return report_unanswered(box);
    }
    return presenter->present(box);
}

ScriptedResponder::ScriptedResponder() = default;
ScriptedResponder::~ScriptedResponder() = default;

void ScriptedResponder::answer(int id) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_answers.push_back(id);
}

void ScriptedResponder::answer_with(std::function<int(const Box&)> responder) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_responder = std::move(responder);
}

int ScriptedResponder::present(const Box& box) {
    std::function<int(const Box&)> responder;
    int answer = 0;
    bool scripted = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Recorded before an answer is chosen, so a responder function that reads boxes() finds
        // the current box as the last one.
        m_boxes.push_back(box);
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
            scripted = true;
        } else {
            // Copied so that the call below can run unlocked even if answer_with() replaces the
            // function meanwhile.
            responder = m_responder;
        }
    }
    if (!scripted && responder) {
        answer = responder(box);  // outside the lock: it may inspect boxes()
        scripted = true;
    }
    if (!scripted) {
        return default_answer(box.style);
    }
    const auto buttons = buttons_of(box.style);
    // Applies to queued and function answers alike: IDYES for an MB_OK box raises m_mismatches by
    // one and returns IDOK.
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_mismatches;
        return default_answer(box.style);
    }
    return answer;
}

std::vector<Box> ScriptedResponder::boxes() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_boxes;
}

int ScriptedResponder::mismatches() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_mismatches;
}

void ScriptedResponder::beep(UINT type) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_beeps.push_back(type);
}

std::vector<UINT> ScriptedResponder::beeps() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_beeps;
}

std::size_t ScriptedResponder::unanswered() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_answers.size();
}

}  // namespace platform::message_box

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
    platform::message_box::Box box;
    // A std::string must not be built from a null pointer, so null text becomes an empty one.
    box.text = lpszText != nullptr ? lpszText : "";
    box.caption = platform::message_box::application_title();
    box.style = nType;
    box.help_id = nIDHelp;
    return platform::message_box::show(std::move(box));
}

int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    platform::message_box::Box box;
    box.text = lpText != nullptr ? lpText : "";
    box.caption = lpCaption != nullptr ? lpCaption : "Error";
    box.style = uType;
    box.owner = hWnd;
    return platform::message_box::show(std::move(box));
}

BOOL MessageBeep(UINT uType) {
    if (platform::message_box::Presenter* presenter = platform::message_box::g_presenter.load()) {
        presenter->beep(uType);
    }
    return TRUE;
}
