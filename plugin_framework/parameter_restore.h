// plugin_framework/parameter_restore.h
#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "platform/string.h"
#include "platform/types.h"
#include "plugin_framework/parameter_ledger.h"

namespace framework {

// One parameter that did not come to hold what it should: the value the NC
// holds (or was last seen holding; none when never seen) and the value wanted.
struct ParameterLeftOver {
    ParameterPlace place;
    std::optional<int> standing;
    // A write failed since the NC was last seen holding standing.
    bool unconfirmed = false;
    int wanted = 0;
    // How the box names the axis when no one axis is meant ("$1"); empty: the place's axis.
    CString axisText;
};

// Puts parameters back after a tuning, or applies them, with every write
// checked. A write the NC does not answer (the link lost, the NC starting
// again) makes it wait for the NC: a bounded time at a go, with the waiting
// message shown, then the user is asked whether to wait on or give up; once
// the NC answers, the link is set up again through the library and the write
// tried again. A write the NC refuses is not repeated. An NC that went down
// may have lost a write it had answered: once it answers again, every
// parameter written since the last such check is read back and written again
// where it does not hold its value. What still does not stand where it should
// is told, once, in a box and in the tuning log.
//
// While one is alive on a thread, CheckedWrite on that thread goes through it,
// so that the hooks a page calls one after the other share its waiting and
// its one box.
class CParameterRestore {
public:
    enum class Purpose { Restore, Write };
    explicit CParameterRestore(Purpose purpose = Purpose::Restore);
    ~CParameterRestore();
    CParameterRestore(const CParameterRestore&) = delete;
    CParameterRestore& operator=(const CParameterRestore&) = delete;

    // The waiting message goes here (the run page's status line); the text is
    // empty when the waiting has ended.
    void SetStatusSink(std::function<void(const CString&)> sink) { m_Status = std::move(sink); }

    // Writes value unless the NC holds it already (or, when is Always, also
    // then); true once the NC holds it.
    enum class When { Differing, Always };
    bool Write(const ParameterPlace& place, int value, When when = When::Differing);
    // Reads the value the NC holds, waiting for the NC as Write does; none
    // when it cannot be read.
    std::optional<int> Read(const ParameterPlace& place);

    // Makes a call of the library that puts back what the library itself
    // kept rather than one parameter (the machine compensation it switched
    // off), waiting for the NC and calling again as for a write; true once it
    // succeeded. When it cannot be made, the box tells what `apart` gives
    // then: each word the library kept that does not stand at its value.
    using LeftOverList = std::function<std::vector<ParameterLeftOver>()>;
    bool PutBack(const std::function<int()>& call, const LeftOverList& apart);

    // Counts a parameter the caller could not bring to value among those told
    // (the NC's value is the one last seen).
    void NotTaken(const ParameterPlace& place, int value);

    // Adds a line of its own at the end of the box (what became of a file
    // that keeps the values named); nothing shows without a box.
    void AddNote(const CString& line);

    // Adds `mark` after the axis's name wherever the box names a parameter of
    // it (a tandem pair's slave: "(スレーブ側)"), so that the user sees which
    // side of a pair a value belongs to.
    void MarkAxis(int system, int axis, const CString& mark);

    // Tells, in a box and in the tuning log, which parameters did not come to
    // hold what they should; nothing when all did. Called once; the
    // destructor reports what was not reported.
    void Report();
    const std::vector<ParameterLeftOver>& LeftOver() const { return m_LeftOver; }
    bool GaveUp() const { return m_bGaveUp; }

    // True while it waits for the NC; GiveUp ends that waiting as the answer
    // Cancel to the question does (the page's Cancel while it waits).
    bool Waiting() const { return m_bWaiting; }
    void GiveUp() { m_bGiveUpAsked = true; }

    // The restore alive on the calling thread, innermost first; nullptr when none.
    static CParameterRestore* Active();

    // How long one round of waiting for the NC lasts, and how often the NC is
    // asked meanwhile.
    static constexpr DWORD kWaitRoundMs = 10000;
    static constexpr DWORD kPollMs = 500;
    // Rounds after which the waiting ends whatever the answers.
    static constexpr int kMaxWaitRounds = 30;

    // One plain write or read of the place, the library's result.
    static int WriteOnce(const ParameterPlace& place, int value);
    static int ReadOnce(const ParameterPlace& place, int& value);

private:
    // Waits for the NC and sets the link up again; false when the user gave up.
    bool WaitForNc();
    bool Reconnect();
    void ShowStatus(const CString& text);
    void LeaveOver(const ParameterPlace& place, std::optional<int> standing, bool unconfirmed, int wanted);
    // Notes a write the NC answered, to be read back after the next reconnect.
    void NoteWritten(const ParameterPlace& place, int value);
    // Reads back what was written before the NC went down; puts back what it lost.
    void CheckWritten();

    struct Written {
        ParameterPlace place;
        int value = 0;
    };

    Purpose m_Purpose;
    std::vector<Written> m_Written;
    std::function<void(const CString&)> m_Status;
    std::vector<ParameterLeftOver> m_LeftOver;
    struct AxisMark {
        int system = 0;
        int axis = 0;
        CString mark;
    };
    std::vector<AxisMark> m_AxisMarks;
    std::vector<CString> m_Notes;
    // The NC refused a write or call for want of room to keep it (its disk full).
    bool m_bNcCouldNotSave = false;
    bool m_bGaveUp = false;
    bool m_bGiveUpAsked = false;
    bool m_bWaiting = false;
    // The NC came back after it had been waited for.
    bool m_bCameBack = false;
    bool m_bReported = false;
    CParameterRestore* m_pOuter = nullptr;
};

// While one lives, a restore on its thread that was given nowhere to show its
// waiting for the NC (no SetStatusSink) shows it through `show`: the page the
// user looks at while its sheet writes and reads on the page's Next.
class CWaitingDisplay {
public:
    explicit CWaitingDisplay(std::function<void(const CString&)> show);
    ~CWaitingDisplay();
    CWaitingDisplay(const CWaitingDisplay&) = delete;
    CWaitingDisplay& operator=(const CWaitingDisplay&) = delete;

    // The innermost one alive on the calling thread; nullptr when none.
    static CWaitingDisplay* Current();
    void Show(const CString& text) const { m_Show(text); }

private:
    std::function<void(const CString&)> m_Show;
    CWaitingDisplay* m_pOuter = nullptr;
};

// A checked write through the restore alive on this thread, or through one
// of its own that reports at once; true once the NC holds the value.
bool CheckedWrite(const ParameterPlace& place, int value,
                  CParameterRestore::When when = CParameterRestore::When::Differing);

// CParameterRestore::PutBack through the restore alive on this thread, or
// through one of its own that reports at once.
bool CheckedPutBack(const std::function<int()>& call, const CParameterRestore::LeftOverList& apart);

// A read through the restore alive on this thread (waiting for the NC as it
// does), or a plain read when none is; none when it cannot be read.
std::optional<int> CheckedRead(const ParameterPlace& place);
// CParameterRestore::NotTaken through the restore alive on this thread, or
// told at once.
void ReportNotTaken(const ParameterPlace& place, int value);
// CParameterRestore::AddNote on the restore alive on this thread; false
// (nothing added) without one.
bool AddNoteToReport(const CString& line);
// CParameterRestore::MarkAxis on the restore alive on this thread; nothing
// without one (a write's own restore reports at once, unmarked).
void MarkAxisInReport(int system, int axis, const CString& mark);

// What stands on the NC of the results a plug-in shows once parameters were
// put back or written: the results written, every parameter put back, or
// some not (named in the restore's box).
enum class ShownResults { Written, Restored, PartlyRestored };

// What marks the results the plug-in shows after parameters were put back
// or written; set by the plug-in's frame, none without one.
void SetShownResultsMarker(void (*marker)(ShownResults state));

// The places of the three kinds.
ParameterPlace ServoParameter(int system, int axis, const char* name);
ParameterPlace NcParameter(int system, int axis, const char* name);
ParameterPlace TimeConstant(int stage, int system, int axis, int feed, const char* name);

}  // namespace framework
