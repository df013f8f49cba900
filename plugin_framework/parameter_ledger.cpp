// plugin_framework/parameter_ledger.cpp
#include "plugin_framework/parameter_ledger.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

namespace framework {

namespace {

using Key = std::tuple<std::string, int, int>;

// Keeps a process-wide memory of what the NC was last seen holding, so that a restore can still
// report values and names after the link is lost. One mutex guards all three maps, and each public
// function takes it for its whole body. Values are filed under a key that key_of builds from a
// place, and that key depends on the time-constant names noted so far; a list's name must
// therefore be noted before its value, or the value stays under the list's own key and is no
// longer found.
struct Ledger {
    std::mutex mutex;
    std::map<Key, SeenValue> values;
    std::map<std::tuple<int, int, std::string>, CString> timeConstantNames;
    std::map<std::pair<int, int>, CString> axisNames;
};

Ledger& ledger() {
    static Ledger l;
    return l;
}

// An NC parameter the library names after its list ("AFTER_INTERP_G0_TIME_CONST1"
// is the after-interpolation rapid list's "TIME_CONSTANT1"): its stage, feed
// kind and list name.
bool as_time_constant(const std::string& name, int& stage, int& feed, std::string& list) {
    char when[8] = {};
    int g = -1, n = -1;
    char end = 0;
    // Exactly three conversions means nothing follows the number: "AFTER_INTERP_G0_TIME_CONST1"
    // gives 3, while a further character fills end and makes it 4.
    if (std::sscanf(name.c_str(), "%6[A-Z]_INTERP_G%d_TIME_CONST%d%c", when, &g, &n, &end) != 3) return false;
    const std::string w = when;
    if ((w != "AFTER" && w != "BEFORE") || (g != 0 && g != 1) || (n != 1 && n != 2)) return false;
    stage = w == "AFTER" ? 1 : 0;
    feed = g;
    // Assigned last because key_of passes the same string as name and list; name must not be read
    // after this. A rejected name leaves all outputs untouched.
    list = "TIME_CONSTANT" + std::to_string(n);
    return true;
}

// The parameter on the NC a place stands for, whichever road names it: a
// time constant by its NC name once the library has given it, so that the
// lists sharing one NC parameter and the name the tuning writes it by meet.
// Called with the ledger locked.
Key key_of(const Ledger& l, const ParameterPlace& p) {
    int stage = p.stage, feed = p.feed;
    std::string list = p.name.str();
    bool timeConstant = p.kind == ParameterPlace::Kind::TimeConstant;
    if (p.kind == ParameterPlace::Kind::Nc) timeConstant = as_time_constant(list, stage, feed, list);
    if (timeConstant) {
        const auto it = l.timeConstantNames.find({stage, feed, list});
        // The prefixes keep a servo and an NC parameter of equal name apart. A list with a known
        // NC name gets that parameter's "nc:" key; an unnamed one gets a key such as
        // "list:1:0:TIME_CONSTANT1".
        if (it != l.timeConstantNames.end() && !it->second.IsEmpty()) return {"nc:" + it->second.str(), p.system, p.axis};
        return {"list:" + std::to_string(stage) + ":" + std::to_string(feed) + ":" + list, p.system, p.axis};
    }
    return {(p.kind == ParameterPlace::Kind::Servo ? "servo:" : "nc:") + list, p.system, p.axis};
}

}  // namespace

void NoteParameterValue(const ParameterPlace& place, int value) {
    Ledger& l = ledger();
    std::lock_guard guard(l.mutex);
    // A fresh sighting replaces the old value and also clears its unconfirmed mark.
    l.values[key_of(l, place)] = SeenValue{value, false};
}

void NoteFailedWrite(const ParameterPlace& place) {
    Ledger& l = ledger();
    std::lock_guard guard(l.mutex);
    const auto it = l.values.find(key_of(l, place));
    // A place never seen gets no entry, so LastSeenValue goes on answering that nothing is known.
    if (it != l.values.end()) it->second.unconfirmed = true;
}

void NoteTimeConstantName(int stage, int feed, const char* list, const char* ncName) {
    Ledger& l = ledger();
    std::lock_guard guard(l.mutex);
    // A null name is stored as empty: KnownTimeConstantName then returns an empty text instead of
    // nothing, and key_of keeps using the list key.
    l.timeConstantNames[{stage, feed, list != nullptr ? list : ""}] = ncName != nullptr ? ncName : "";
}

std::optional<CString> KnownTimeConstantName(int stage, int feed, const char* list) {
    Ledger& l = ledger();
    std::lock_guard guard(l.mutex);
    const auto it = l.timeConstantNames.find({stage, feed, list != nullptr ? list : ""});
    if (it == l.timeConstantNames.end()) return std::nullopt;
    return it->second;
}

std::optional<SeenValue> LastSeenValue(const ParameterPlace& place) {
    Ledger& l = ledger();
    std::lock_guard guard(l.mutex);
    const auto it = l.values.find(key_of(l, place));
    if (it == l.values.end()) return std::nullopt;
    return it->second;
}

void NoteAxisName(int system, int axis, const CString& name) {
    Ledger& l = ledger();
    std::lock_guard guard(l.mutex);
    l.axisNames[{system, axis}] = name;
}

bool HasAxisName(int system, int axis) {
    Ledger& l = ledger();
    std::lock_guard guard(l.mutex);
    return l.axisNames.count({system, axis}) != 0;
}

CString KnownAxisName(int system, int axis) {
    Ledger& l = ledger();
    std::lock_guard guard(l.mutex);
    const auto it = l.axisNames.find({system, axis});
    if (it != l.axisNames.end()) return it->second;
    CString text;
    // Both numbers are shown from 1: system 0, axis 1 reads "$1-2".
    text.Format("$%d-%d", system + 1, axis + 1);
    return text;
}

void ForgetParameterValues() {
    Ledger& l = ledger();
    std::lock_guard guard(l.mutex);
    l.values.clear();
    l.axisNames.clear();
    l.timeConstantNames.clear();
}

}  // namespace framework
