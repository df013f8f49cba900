// plugin_framework/parameter_restore.cpp
#include "plugin_framework/parameter_restore.h"

#include <chrono>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/uikit/modal.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/write_tuning_log.h"

namespace framework {

namespace {

// Writes, reads and puts back NC parameters so that a lost link is waited out and whatever could
// not be set is told to the user once, at the end. A CParameterRestore makes itself the thread's
// active one for its lifetime; the Checked functions use it if there is one, and the writing ones
// otherwise create their own. Failed requests go through WaitForNc, which reconnects and rechecks
// earlier writes, or gives up for good. Parameters that stay wrong collect in m_LeftOver, and
// Report, run at the latest by the destructor, shows them, with the ledger supplying values and
// names the NC no longer gives.
constexpr int kNcInt32 = 3;
// A write the NC did not answer is tried again this many times, each after
// the NC has come back.
constexpr int kWriteAttempts = 3;

// Innermost object of this thread. Each object remembers the one before it, so nested ones form a
// stack, and another thread's objects are not seen here.
thread_local CParameterRestore* t_active = nullptr;
thread_local CWaitingDisplay* t_display = nullptr;
void (*g_markShownResults)(ShownResults state) = nullptr;

// Keeps the window painted and its messages going once.
void KeepWindowGoing() {
    // The condition is false when first checked and true the next time, so the wait ends after one
    // round of messages.
    bool once = false;
    platform::uikit::wait_until([&once] {
        const bool done = once;
        once = true;
        return done;
    });
}

// Learns the axis's display name while the NC answers, for a report made
// when it no longer does.
void LearnAxisName(const ParameterPlace& place) {
    // A known name saves two requests, which matters when the NC is slow to answer or gone.
    if (HasAxisName(place.system, place.axis)) return;
    int serial = 0;
    CString name;
    if (Kvtif().ConvertSystemAxisToSerialAxis(place.system, place.axis, &serial) == 0)
        Kvtif().GetAxisDisplayName(serial, name);
}

CString ValueText(std::optional<int> value) {
    if (!value) return LoadText(IDS_VALUE_UNKNOWN);
    CString text;
    text.Format("%d", *value);
    return text;
}

// The name the user knows the parameter by: a time constant by its NC name.
CString ShownName(const ParameterPlace& place) {
    if (place.kind != ParameterPlace::Kind::TimeConstant) return place.name;
    // The ledger is asked first because it answers without the NC. An empty name counts as
    // unknown, and the list's own name is the last resort.
    if (const auto known = KnownTimeConstantName(place.stage, place.feed, place.name); known && !known->IsEmpty())
        return *known;
    char name[64] = {};
    if (Kvtif().NcGetAccelerationTargetName(place.stage, place.feed, place.name, name) == 0 && name[0] != '\0')
        return name;
    return place.name;
}

bool SamePlace(const ParameterPlace& a, const ParameterPlace& b) {
    return a.kind == b.kind && a.system == b.system && a.axis == b.axis && a.name == b.name && a.stage == b.stage &&
           a.feed == b.feed;
}

// The same parameter of the NC: two time-constant lists of one axis may
// stand for one NC parameter (the same name), which the NC holds once.
bool SameParameter(const ParameterPlace& a, const ParameterPlace& b) {
    if (SamePlace(a, b)) return true;
    // Comparing the shown names may cost a request to the NC, so it comes last, after kind, system
    // and axis have matched.
    return a.kind == ParameterPlace::Kind::TimeConstant && b.kind == a.kind && a.system == b.system &&
           a.axis == b.axis && ShownName(a) == ShownName(b);
}

}  // namespace

void SetShownResultsMarker(void (*marker)(ShownResults state)) { g_markShownResults = marker; }

ParameterPlace ServoParameter(int system, int axis, const char* name) {
    return {ParameterPlace::Kind::Servo, system, axis, name != nullptr ? name : "", 0, 0};
}

ParameterPlace NcParameter(int system, int axis, const char* name) {
    return {ParameterPlace::Kind::Nc, system, axis, name != nullptr ? name : "", 0, 0};
}

ParameterPlace TimeConstant(int stage, int system, int axis, int feed, const char* name) {
    return {ParameterPlace::Kind::TimeConstant, system, axis, name != nullptr ? name : "", stage, feed};
}

// Objects must end in the reverse order of their creation and on the same thread, as locals do;
// otherwise t_active would point to an object already gone.
CParameterRestore::CParameterRestore(Purpose purpose) : m_Purpose(purpose), m_pOuter(t_active) {
    t_active = this;
}

CParameterRestore::~CParameterRestore() {
    // Reports while this object is still the active one, and only then hands the thread back to
    // the outer one.
    Report();
    t_active = m_pOuter;
}

CParameterRestore* CParameterRestore::Active() { return t_active; }

int CParameterRestore::WriteOnce(const ParameterPlace& p, int value) {
    switch (p.kind) {
    case ParameterPlace::Kind::Servo: return Kvtif().ServoSetParameter(p.system, p.axis, p.name, value);
    case ParameterPlace::Kind::Nc: return Kvtif().NcSetParameter(p.system, p.axis, p.name, &value, kNcInt32);
    case ParameterPlace::Kind::TimeConstant:
        return Kvtif().NcSetAccelerationParameter(p.stage, p.system, p.axis, p.feed, p.name, value);
    }
    return kKvtifNotUsable;
}

int CParameterRestore::ReadOnce(const ParameterPlace& p, int& value) {
    switch (p.kind) {
    case ParameterPlace::Kind::Servo: return Kvtif().ServoGetParameter(p.system, p.axis, p.name, &value);
    case ParameterPlace::Kind::Nc: return Kvtif().NcGetParameter(p.system, p.axis, p.name, &value, kNcInt32);
    case ParameterPlace::Kind::TimeConstant:
        return Kvtif().NcGetAccelerationParameter(p.stage, p.system, p.axis, p.feed, p.name, &value);
    }
    return kKvtifNotUsable;
}

std::optional<int> CParameterRestore::Read(const ParameterPlace& place) {
    // Once given up, the NC is not asked again: over TCP each unanswered
    // request would hold the page for a whole time-out.
    while (!m_bGaveUp) {
        int value = 0;
        if (ReadOnce(place, value) == 0) return value;
        // After a successful reconnect the read is simply repeated, without a limit on the number
        // of tries; the loop ends with a value or with the wait given up.
        if (!WaitForNc()) return std::nullopt;
    }
    return std::nullopt;
}

// Each attempt reads, writes, and reads again if the write reported an error. Only an unanswered
// request leads to another attempt, after WaitForNc has brought the link back; a refusal ends the
// work at once. False means that the parameter has been put on the left-over list, so the caller
// need not report it again.
bool CParameterRestore::Write(const ParameterPlace& place, int value, When when) {
    for (int attempt = 0; attempt < kWriteAttempts && !m_bGaveUp; ++attempt) {
        // A read that fails is the NC not answering: the write would meet the same.
        int now = 0;
        if (ReadOnce(place, now) != 0) {
            if (!WaitForNc()) break;
            continue;
        }
        // When::Differing spares the write if the NC already holds the value; any other mode
        // writes it all the same.
        if (now == value && when == When::Differing) return true;
        const int written = WriteOnce(place, value);
        if (written == 0) {
            NoteWritten(place, value);
            return true;
        }
        // Refused, or the link went while writing: a read tells which.
        if (ReadOnce(place, now) == 0) {
            // The write reported an error but the value arrived, for instance because only the
            // answer was lost: this counts as written.
            if (now == value) {
                NoteWritten(place, value);
                return true;
            }
            if (written == kNcCouldNotSave) m_bNcCouldNotSave = true;
            // The NC answers and holds something else, so it refused the value, and trying again
            // would not change that. The value just read is reported as the standing one.
            LeaveOver(place, now, false, value);
            return false;
        }
        if (!WaitForNc()) break;
    }
    // Unanswered: the value last seen holds unless a write to it failed since.
    const std::optional<SeenValue> seen = LastSeenValue(place);
    if (seen && !seen->unconfirmed && seen->value == value) return true;
    // A parameter never seen is passed on without a standing value, which the report shows as
    // unknown.
    LeaveOver(place, seen ? std::optional<int>(seen->value) : std::nullopt, seen && seen->unconfirmed, value);
    return false;
}

bool CParameterRestore::Reconnect() { return Kvtif().Reopen(true) == 0; }

void CParameterRestore::ShowStatus(const CString& text) {
    // The object's own status function takes precedence; otherwise the thread's innermost waiting
    // display shows the text, and with neither it is dropped.
    if (m_Status) {
        m_Status(text);
    } else if (const CWaitingDisplay* display = CWaitingDisplay::Current()) {
        display->Show(text);
    }
}

CWaitingDisplay::CWaitingDisplay(std::function<void(const CString&)> show)
    : m_Show(std::move(show)), m_pOuter(t_display) {
    // Displays nest like the restore objects: the newest one is current until its destructor
    // brings back the one before.
    t_display = this;
}

CWaitingDisplay::~CWaitingDisplay() { t_display = m_pOuter; }

CWaitingDisplay* CWaitingDisplay::Current() { return t_display; }

// Returns true only when the link is up again and the caller may repeat its request. Each round
// polls for kWaitRoundMs, then asks the user whether to go on, up to kMaxWaitRounds rounds. Once
// given up, later calls return false at once, so the rest of a restore runs through without
// further waits or boxes.
bool CParameterRestore::WaitForNc() {
    // Without the library there is nothing to wait for.
    if (m_bGaveUp || !Kvtif().IsLoaded()) return false;
    platform::clock::Clock& clock = platform::clock::current();
    CWriteTuningLog log;
    log.Write("The NC does not answer: waiting for it to come back\n");
    m_bWaiting = true;
    for (int round = 1;; ++round) {
        ShowStatus(LoadText(IDS_WAITING_FOR_NC));
        const auto deadline = clock.now() + std::chrono::milliseconds(kWaitRoundMs);
        // Testing the deadline at the end gives each round at least one attempt to reconnect,
        // unless giving up was asked for.
        do {
            KeepWindowGoing();
            if (m_bGiveUpAsked) break;
            if (Reconnect()) {
                log.Write("The NC answers again: the link was set up again\n");
                m_bWaiting = false;
                m_bCameBack = true;
                ShowStatus(CString());
                CheckWritten();
                // CheckWritten can meet the NC gone again and wait in a nested call; if that wait
                // was given up, this one must not report success.
                return !m_bGaveUp;
            }
            Sleep(kPollMs);
        } while (clock.now() < deadline);
        // The order matters: the box appears only if giving up was not asked for and rounds
        // remain, so the last round ends without a question.
        if (m_bGiveUpAsked || round >= kMaxWaitRounds ||
            AfxMessageBox(LoadText(IDS_NC_NOT_BACK), MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) {
            log.Write("The NC did not come back: waiting given up\n");
            m_bGaveUp = true;
            m_bWaiting = false;
            ShowStatus(CString());
            return false;
        }
    }
}

// Runs a put-back that consists of one whole call instead of a single parameter. The call is made
// at least once, even after giving up. Only when it has finally failed is apart asked which
// parameters stand wrong, so the list describes the state after the last try.
bool CParameterRestore::PutBack(const std::function<int()>& call, const LeftOverList& apart) {
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        const int result = call();
        if (result == 0) return true;
        if (result == kNcCouldNotSave) m_bNcCouldNotSave = true;
        // A call the NC did not answer is made again once it answers; one it
        // refuses meets the NC answering at once, and is made again only as
        // often as a write.
        if (!WaitForNc()) break;
    }
    for (ParameterLeftOver& left : apart()) m_LeftOver.push_back(std::move(left));
    return false;
}

void CParameterRestore::NoteWritten(const ParameterPlace& place, int value) {
    for (Written& w : m_Written) {
        if (SamePlace(w.place, place)) {
            // One entry per place, holding the newest value: after writing 10 and then 20, a check
            // must expect 20 and not put 10 back.
            w.value = value;
            return;
        }
    }
    m_Written.push_back({place, value});
}

void CParameterRestore::CheckWritten() {
    // Taken out first: a write again that meets the NC gone once more waits
    // for it, and that reconnect checks only what comes after.
    std::vector<Written> written = std::move(m_Written);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
    // before new writes are noted in it.
    m_Written.clear();
    for (const Written& w : written) {
        int now = 0;
        // A failed read is treated like a wrong value: Write below does its own reading and
        // waiting.
        if (ReadOnce(w.place, now) == 0 && now == w.value) continue;
        CWriteTuningLog log;
        log.Write("A parameter written before the NC went down does not hold its value: written again\n");
        Write(w.place, w.value);
    }
}

void CParameterRestore::NotTaken(const ParameterPlace& place, int value) {
    // As for a write: a parameter that stands where it should is not left over.
    int now = 0;
    // A single read without waiting for the NC. If it fails, the ledger decides, and only a
    // confirmed sighting of the wanted value keeps the parameter off the list.
    if (!m_bGaveUp && ReadOnce(place, now) == 0) {
        if (now != value) LeaveOver(place, now, false, value);
        return;
    }
    const std::optional<SeenValue> seen = LastSeenValue(place);
    if (seen && !seen->unconfirmed && seen->value == value) return;
    LeaveOver(place, seen ? std::optional<int>(seen->value) : std::nullopt, seen && seen->unconfirmed, value);
}

void CParameterRestore::AddNote(const CString& line) { m_Notes.push_back(line); }

void CParameterRestore::MarkAxis(int system, int axis, const CString& mark) {
    // One mark per axis: a later mark replaces the earlier one instead of being added to it.
    for (AxisMark& m : m_AxisMarks) {
        if (m.system == system && m.axis == axis) {
            m.mark = mark;
            return;
        }
    }
    m_AxisMarks.push_back({system, axis, mark});
}

void CParameterRestore::LeaveOver(const ParameterPlace& place, std::optional<int> standing, bool unconfirmed,
                                  int wanted) {
    // Done now, while the NC may still answer; by the time of the report it may not.
    LearnAxisName(place);
    for (ParameterLeftOver& left : m_LeftOver) {
        if (SameParameter(left.place, place)) {
            // A parameter left over twice keeps one line with the latest state, including when two
            // time-constant lists stand for the same NC parameter.
            left.standing = standing;
            left.unconfirmed = unconfirmed;
            left.wanted = wanted;
            return;
        }
    }
    // The empty axis text makes Report look up the axis name in the ledger; entries delivered
    // through PutBack can bring their own.
    m_LeftOver.push_back({place, standing, unconfirmed, wanted, CString()});
}

void CParameterRestore::Report() {
    if (m_bReported) return;
    // Set before any box opens, so that a second call, such as the destructor's after an explicit
    // Report, shows nothing more.
    m_bReported = true;
    if (g_markShownResults != nullptr) {
        // A write always marks the results as written, left-overs or not; only a restore
        // distinguishes complete from partial.
        g_markShownResults(m_Purpose == Purpose::Write ? ShownResults::Written
                           : m_LeftOver.empty()        ? ShownResults::Restored
                                                       : ShownResults::PartlyRestored);
    }
    if (m_LeftOver.empty()) {
        // After a wait, the user is told that the wait ended well.
        if (m_bCameBack && m_Purpose == Purpose::Restore)
            AfxMessageBox(LoadText(IDS_RESTORED_AFTER_NC_BACK), MB_ICONINFORMATION);
        return;
    }
    CString lines;
    CWriteTuningLog log;
    log.Write(m_Purpose == Purpose::Restore ? "Parameters not put back:\n" : "Parameters not written:\n");
    for (const ParameterLeftOver& left : m_LeftOver) {
        const CString axis =
            left.axisText.IsEmpty() ? KnownAxisName(left.place.system, left.place.axis) : left.axisText;
        CString shownAxis = axis;
        for (const AxisMark& m : m_AxisMarks) {
            // Marks are matched by system and axis, so they are not applied to an entry with its
            // own axis text. They go into the box only; the log keeps the plain name.
            if (left.axisText.IsEmpty() && m.system == left.place.system && m.axis == left.place.axis)
                shownAxis += m.mark;
        }
        const CString name = ShownName(left.place);
        CString standing = ValueText(left.standing);
        if (left.standing && left.unconfirmed) standing += LoadText(IDS_UNCONFIRMED);
        CString line;
        line.Format(LoadText(IDS_LEFT_OVER_LINE).GetString(), shownAxis.GetString(), name.GetString(),
                    standing.GetString(), left.wanted);
        lines += line;
        lines += "\n";
        CString logged;
        CString now = "unknown";
        // Example of the logged state: "now:12 (unconfirmed) wanted:10" for a value seen as 12
        // before a later write failed.
        if (left.standing) now.Format("%d%s", *left.standing, left.unconfirmed ? " (unconfirmed)" : "");
        logged.Format("  %s %s now:%s wanted:%d\n", axis.GetString(), name.GetString(), now.GetString(), left.wanted);
        log.Write(logged.GetString());
    }
    // Why the NC kept a value apart, where it said why: a full disk is named in words.
    if (m_bNcCouldNotSave) {
        lines += LoadText(IDS_NC_COULD_NOT_SAVE);
        lines += "\n";
        log.Write("  The NC could not keep a value written (its storage full)\n");
    }
    for (const CString& note : m_Notes) {
        lines += note;
        lines += "\n";
    }
    CString text;
    // The collected lines go in as an argument and not as the format, so a percent sign in a note
    // or name stays plain text.
    text.Format(LoadText(m_Purpose == Purpose::Restore ? IDS_NOT_RESTORED : IDS_NOT_WRITTEN).GetString(),
                lines.GetString());
    AfxMessageBox(text, MB_ICONERROR);
}

bool AddNoteToReport(const CString& line) {
    CParameterRestore* active = CParameterRestore::Active();
    // False tells the caller that no report is pending on this thread and the line was not kept.
    if (active == nullptr) return false;
    active->AddNote(line);
    return true;
}

void MarkAxisInReport(int system, int axis, const CString& mark) {
    if (CParameterRestore* active = CParameterRestore::Active()) active->MarkAxis(system, axis, mark);
}

bool CheckedWrite(const ParameterPlace& place, int value, CParameterRestore::When when) {
    // Inside an active restore the failure joins its common report. Without one, the local object
    // reports in its destructor, so the user has seen the box before this function returns.
    if (CParameterRestore* active = CParameterRestore::Active()) return active->Write(place, value, when);
    CParameterRestore own(CParameterRestore::Purpose::Write);
    return own.Write(place, value, when);
}

bool CheckedPutBack(const std::function<int()>& call, const CParameterRestore::LeftOverList& apart) {
    if (CParameterRestore* active = CParameterRestore::Active()) return active->PutBack(call, apart);
    // With purpose Restore, a put-back that succeeds after a wait for the NC also ends with a
    // message saying so.
    CParameterRestore own(CParameterRestore::Purpose::Restore);
    return own.PutBack(call, apart);
}

std::optional<int> CheckedRead(const ParameterPlace& place) {
    if (CParameterRestore* active = CParameterRestore::Active()) return active->Read(place);
    // Without an active restore there is one attempt, no waiting and no box; the caller has to
    // handle the missing value.
    int value = 0;
    if (CParameterRestore::ReadOnce(place, value) == 0) return value;
    return std::nullopt;
}

void ReportNotTaken(const ParameterPlace& place, int value) {
    if (CParameterRestore* active = CParameterRestore::Active()) {
        active->NotTaken(place, value);
        return;
    }
    // Exists only for its report: the destructor shows the box at the end of this function if
    // NotTaken left anything over.
    CParameterRestore own(CParameterRestore::Purpose::Write);
    own.NotTaken(place, value);
}

}  // namespace framework
