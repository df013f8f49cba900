// plugin_libs/test_program_model/program_gcode.cpp
// The G-code generators of a program set. Every number arrives as the text
// the user typed and is written as that text; a number without a decimal
// point gets one, as the NC reads a number without a point in its least
// input increment.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/message_box.h"
#include "platform/number_text.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/program_info.h"
#include "plugin_libs/test_program_model/strings.h"

namespace pathwriter {

namespace {

// Turns the typed fields of a program set into NC program texts. BuildProgramText chooses a
// generator by tuning kind and program index, puts the sampling-time comment before its lines and
// M30 after them, and stores the result in the program's entry. The generators check the fields
// they use first and collect their lines in a local text, appended once complete, so a failure
// adds nothing to the caller's text. They report a failure as a string id, or as FALSE for the
// reference move, and BuildProgramText shows the message.
constexpr const char* kLineEnd = "\r\n";
constexpr long kPositionLimit = 99999;
constexpr int kPositionDecimals = 6;

// G-code systems 3, 5 and 7 give absolute and incremental moves by G90/G91;
// in 2, 4 and 6 the address letter tells them apart.
bool is_odd_system(int gcodeSystem) { return gcodeSystem == 3 || gcodeSystem == 5 || gcodeSystem == 7; }
bool is_even_system(int gcodeSystem) { return gcodeSystem == 2 || gcodeSystem == 4 || gcodeSystem == 6; }

// A system outside 2 to 7 gives an empty header, which the callers still write as a blank line.
CString lathe_header(int gcodeSystem, const char* odd, const char* even) {
    if (is_odd_system(gcodeSystem)) return odd;
    if (is_even_system(gcodeSystem)) return even;
    return CString();
}

CString reference_header(int machineType, int gcodeSystem) {
    if (machineType == kMachineCentre) return "G90G94G64G49G40G00";
    return lathe_header(gcodeSystem, "G94G97G90G40G00", "G98G97G40G00");
}

// The interpolation variant changes the header on a machining centre only. The even lathe systems
// get no G91 here: their moves are incremental through the U, V, W words that MakeAxisWords picks,
// so header and words must be made for the same system.
CString move_header(int machineType, int interpolation, int gcodeSystem) {
    if (machineType == kMachineCentre) {
        return interpolation == kBeforeInterpolation ? "G91G94G61.1G49G40" : "G91G94G64G49G40";
    }
    return lathe_header(gcodeSystem, "G94G97G91G40", "G98G97G40");
}

CString circle_header(int machineType) { return machineType == kMachineCentre ? "G91G94G61.1" : "G98G64"; }

// Checks a stroke, feed, dwell or radius and gives it its decimal point.
bool number_with_point(const CString& text, CString& out) {
    int points = 0;
    if (!CProgramInfo::CheckNumericText(text, FALSE, points)) return false;
    // "10" becomes "10." while "10.5" stays as typed.
    out = points == 0 ? text + "." : text;
    return true;
}

// A feed as number_with_point takes it, above zero: the NC cannot move
// along a path at no feed, and a run of such a program only ends in an alarm.
bool feed_with_point(const CString& text, CString& out) {
    // CheckNumericText lets "0" and "0.0" through, so zero is refused here; strtod runs only on
    // text already known to be a number.
    return number_with_point(text, out) && std::strtod(text.GetString(), nullptr) > 0.0;
}

// A start position of the reference move; empty is allowed.
bool check_position(const CString& text) {
    if (text == ".") return false;
    const std::string_view s = text.view();
    int points = 0;
    std::size_t point_at = std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '+' || c == '-') {
            if (i != 0) return false;
        } else if (c == '.') {
            if (++points > 1) return false;
            point_at = i;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    const std::string_view whole = point_at == std::string_view::npos ? s : s.substr(0, point_at);
    // For "1.2345678" the length is 9 and the point at 1, which leaves 7 decimals, one too many.
    if (point_at != std::string_view::npos && s.size() - point_at - 1 > kPositionDecimals) return false;
    // The limit applies to the digits before the point: "99999.5" passes, "100000" does not.
    const long value = platform::numtext::atol(whole);
    return value >= -kPositionLimit && value <= kPositionLimit;
}

void add_line(CString& text, const CString& line) {
    text += line;
    text += kLineEnd;
}

// The two plane letters of a plane label: the two characters after its "-".
CString plane_letters(const CString& label) {
    // "$1-IJ" gives "IJ"; a label without a dash gives an empty text, for which MakeCircleProgram
    // finds no plane.
    const int dash = label.Find('-');
    return dash < 0 ? CString() : label.Mid(dash + 1, 2);
}

}  // namespace

// Takes digits with at most one point, and a leading minus. The first character must be a digit or
// the minus, so ".5" and "+5" fail while "0.5" passes with points 1. points is written on success
// only.
BOOL CProgramInfo::CheckNumericText(const CString& text, BOOL allowNegative, int& points) {
    if (text.IsEmpty() || text == "." || text == "-") return FALSE;
    if (!allowNegative && platform::numtext::atof(text.view()) < 0.0) return FALSE;
    const std::string_view s = text.view();
    if (!(s[0] == '-' || (s[0] >= '0' && s[0] <= '9'))) return FALSE;
    int count = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '.') {
            ++count;
        } else if (s[i] < '0' || s[i] > '9') {
            return FALSE;
        }
    }
    if (count > 1) return FALSE;
    points = count;
    return TRUE;
}

// With dwell switched off the line is still written, as a zero dwell, and the typed dwell is not
// checked. Otherwise "2" gives "G04X2." and "0.5" gives "G04X0.5".
int CProgramInfo::DwellLine(CString& line) const {
    if (!m_nDwellEnabled) {
        line = "G04X0";
        return kGenerateOk;
    }
    int points = 0;
    if (!CheckNumericText(m_strDwell, FALSE, points)) return static_cast<int>(IDS_ERR_DWELL);
    line.Format(points == 0 ? "G04X%s." : "G04X%s", m_strDwell.GetString());
    return kGenerateOk;
}

BOOL CProgramInfo::MakeReferenceMoveProgram(int machineType, CString& text, int gcodeSystem,
                                            const CStringArray& referenceWords) const {
    CString out;
    add_line(out, reference_header(machineType, gcodeSystem));
    // The shorter list sets the count, so an entry without a word, or a word without an entry, is
    // left out instead of being read past the end.
    const INT_PTR axes = std::min(m_aryAxisInfo.GetSize(), referenceWords.GetSize());
    // The set sorts the orders and drops duplicates, giving one line per group. X, Y, Z with
    // orders 1, 0, 1 and starts "10", "0", "-5.5" come out as "Y0" and then "X10.Z-5.5".
    std::set<int> orders;
    for (INT_PTR i = 0; i < axes; ++i) orders.insert(m_aryAxisInfo[i].m_nMoveOrder);
    for (const int order : orders) {
        CString line;
        for (INT_PTR i = 0; i < axes; ++i) {
            const CProgramAxisInfo& axis = m_aryAxisInfo[i];
            // Axes without a reference word are skipped before the position check, so a bad
            // position in another part system does not fail this program.
            if (axis.m_nMoveOrder != order || referenceWords[i].IsEmpty()) continue;
            if (!check_position(axis.m_strStartPosition)) return FALSE;
            line += referenceWords[i];
            line += axis.m_strStartPosition;
            // A plain "0" needs no point, since zero is the same in every input unit.
            if (axis.m_strStartPosition.Find('.') < 0 && axis.m_strStartPosition != "0") line += '.';
        }
        // A group may hold only axes of other part systems; it then leaves no blank line.
        if (!line.IsEmpty()) add_line(out, line);
    }
    text += out;
    return TRUE;
}

// Goes out by the stroke and back by the same amount, so the axis ends where it started. Word U,
// stroke "50" and feed "1000" give "G01U50.F1000." and "G01U-50.F1000.", each followed by the
// dwell line, or the pair written twice without dwell.
int CProgramInfo::MakeReciprocatingMove(int machineType, int interpolation, BOOL cuttingFeed, int gcodeSystem,
                                        const CString& word, CString& text, BOOL twice) const {
    CString stroke, feed, dwell;
    if (!number_with_point(m_strStroke, stroke)) return static_cast<int>(IDS_ERR_STROKE);
    if (cuttingFeed && !feed_with_point(m_strFeed, feed)) return static_cast<int>(IDS_ERR_FEED);
    // Checked for the twice variant too, so a dwell text that is no number stops even the program
    // that writes no dwell line.
    if (const int result = DwellLine(dwell); result != kGenerateOk) return result;
    CString plus, minus;
    if (cuttingFeed) {
        plus.Format("G01%s%sF%s", word.GetString(), stroke.GetString(), feed.GetString());
        minus.Format("G01%s-%sF%s", word.GetString(), stroke.GetString(), feed.GetString());
    } else {
        plus.Format("G00%s%s", word.GetString(), stroke.GetString());
        minus.Format("G00%s-%s", word.GetString(), stroke.GetString());
    }
    CString out;
    add_line(out, move_header(machineType, interpolation, gcodeSystem));
    add_line(out, plus);
    if (!twice) add_line(out, dwell);
    add_line(out, minus);
    if (twice) {
        add_line(out, plus);
        add_line(out, minus);
    } else {
        // Twice there and back is the program without dwell: no dwell line.
        add_line(out, dwell);
    }
    text += out;
    return kGenerateOk;
}

// Moves one way only, so the axis ends a full stroke from its start and each further run takes it
// another stroke on.
int CProgramInfo::MakeStrokeMove(int machineType, int interpolation, BOOL cuttingFeed, int gcodeSystem, BOOL plus,
                                 const CString& word, CString& text, BOOL noDwellLine) const {
    CString stroke, feed, dwell;
    if (!number_with_point(m_strStroke, stroke)) return static_cast<int>(IDS_ERR_STROKE);
    if (cuttingFeed && !feed_with_point(m_strFeed, feed)) return static_cast<int>(IDS_ERR_FEED);
    // Unlike in MakeReciprocatingMove, the dwell text is checked only when its line will be
    // written.
    if (!noDwellLine) {
        if (const int result = DwellLine(dwell); result != kGenerateOk) return result;
    }
    CString move;
    move.Format(plus ? "%s%s%s" : "%s%s-%s", cuttingFeed ? "G01" : "G00", word.GetString(), stroke.GetString());
    if (cuttingFeed) move += "F" + feed;
    CString out;
    add_line(out, move_header(machineType, interpolation, gcodeSystem));
    add_line(out, move);
    if (!noDwellLine) add_line(out, dwell);
    text += out;
    return kGenerateOk;
}

// The circle block names no end point, only the centre offset, so it describes a full circle back
// to the start. The centre lies one radius away in plus along the axis chosen from the plane. The
// feed is checked before the radius, so its error is the one shown when both are wrong.
int CProgramInfo::MakeCircleProgram(int machineType, CString& text) const {
    CString feed, radius;
    if (!feed_with_point(m_strFeed, feed)) return static_cast<int>(IDS_ERR_FEED);
    if (!number_with_point(m_strRadius, radius)) return static_cast<int>(IDS_ERR_RADIUS);
    const CString letters = plane_letters(m_strPlaneLabel);
    CString plane, centre;
    const struct {
        const char* pair;
        const char* code;
        const char* centre;
    } planes[] = {{"IJ", "G17", "I"}, {"JK", "G19", "J"}, {"KI", "G18", "K"}};
    if (letters.GetLength() == 2) {
        for (const auto& p : planes) {
            const CString pair(p.pair);
            // The letters may stand in either order: for "IK" the pair "IJ" lacks K and "JK" lacks
            // I, so "KI" matches and gives G18 with centre letter K.
            if (pair.Find(letters[0]) >= 0 && pair.Find(letters[1]) >= 0) {
                plane = p.code;
                centre = p.centre;
                break;
            }
        }
    }
    // Every direction other than 1 gives G02.
    const char* code = m_nDirection == 1 ? "G03" : "G02";
    CString out;
    add_line(out, "(R=" + radius + ")");
    add_line(out, "(F=" + feed + ")");
    add_line(out, circle_header(machineType));
    add_line(out, plane);
    CString block;
    // With radius "10", feed "500" and G02 on plane IJ, a machining centre gets the one block
    // "G02I10.F500.P2"; a lathe gets "G02I10.F500." on two lines.
    if (machineType == kMachineCentre) {
        block.Format("%s%s%sF%sP%d", code, centre.GetString(), radius.GetString(), feed.GetString(), 2);
        add_line(out, block);
    } else {
        block.Format("%s%s%sF%s", code, centre.GetString(), radius.GetString(), feed.GetString());
        add_line(out, block);
        add_line(out, block);
    }
    text += out;
    return kGenerateOk;
}

// An index outside the set or a missing axis word returns FALSE without a message; a generator's
// error is shown first. In each case the entry keeps its former text. On success SetText replaces
// the text and clears the modified flag, so edits made by hand are lost.
BOOL CProgramInfo::BuildProgramText(int machineType, const CStringArray& axisWords,
                                    const CStringArray& referenceWords, int axisIndex, int programIndex,
                                    int gcodeSystem) {
    if (programIndex < 0 || programIndex >= GetSize()) return FALSE;
    const bool centre = machineType == kMachineCentre;
    const int kind = m_nTuningKind;
    // A measuring motion of an axis needs that axis's word.
    const bool axisMove = programIndex > 0 && kind >= 0 && kind < kTuningKindCount && !IsCircleKind(kind);
    const bool hasWord = axisIndex >= 0 && axisIndex < axisWords.GetSize();
    if (axisMove && !hasWord) return FALSE;
    const CString word = hasWord ? axisWords[axisIndex] : CString();
    // The first sampling time is the default. The cutting and one-way programs without dwell
    // switch to the second, and the reference move sets null, which is written as "0".
    const CString* samplingTime = &m_strSamplingTime1;
    CString body;
    int result = kGenerateOk;
    bool known = true;
    if (programIndex == 0) {
        samplingTime = nullptr;
        if (!MakeReferenceMoveProgram(machineType, body, gcodeSystem, referenceWords)) {
            result = static_cast<int>(IDS_ERR_POSITION);
        }
    } else if (kind == kKindPositionRapid || kind == kKindTimeConstantRapid) {
        // Follows kRapidCentre, where index 1 is the program before interpolation and 2 the one
        // after; a lathe has only the latter, at index 1.
        if (centre && programIndex <= 2) {
            const int variant = programIndex == 1 ? kBeforeInterpolation : kAfterInterpolation;
            result = MakeReciprocatingMove(machineType, variant, FALSE, gcodeSystem, word, body, FALSE);
        } else if (!centre && programIndex == 1) {
            result = MakeReciprocatingMove(machineType, kAfterInterpolation, FALSE, gcodeSystem, word, body, FALSE);
        } else {
            known = false;
        }
    } else if (kind == kKindPositionCutting || kind == kKindTimeConstantCutting) {
        // The last program of the list reciprocates twice without dwell.
        const int last = centre ? 3 : 2;
        if (programIndex > last) {
            known = false;
        } else {
            // Only a machining centre has a before-interpolation program, at index 1; on a lathe
            // index 1 is already the one after interpolation.
            const int variant = centre && programIndex == 1 ? kBeforeInterpolation : kAfterInterpolation;
            const BOOL twice = programIndex == last;
            if (twice) samplingTime = &m_strSamplingTime2;
            result = MakeReciprocatingMove(machineType, variant, TRUE, gcodeSystem, word, body, twice);
        }
    } else if (kind == kKindLostMotion && programIndex <= 2) {
        result = MakeStrokeMove(machineType, kAfterInterpolation, TRUE, gcodeSystem, programIndex == 1, word, body,
                                FALSE);
    } else if ((kind == kKindFeedForward || kind == kKindInertiaRatio) && programIndex <= 2) {
        // Index 1 is the row without dwell in kOneWay; both programs of that list move in plus.
        const BOOL noDwell = programIndex == 1;
        if (noDwell) samplingTime = &m_strSamplingTime2;
        result = MakeStrokeMove(machineType, kAfterInterpolation, TRUE, gcodeSystem, TRUE, word, body, noDwell);
    } else if (IsCircleKind(kind)) {
        result = MakeCircleProgram(machineType, body);
    } else {
        known = false;
    }
    // The result doubles as the string id of the message, so a new error code must be a loadable
    // id different from kGenerateOk.
    if (result != kGenerateOk) {
        CString message;
        message.LoadString(static_cast<UINT>(result));
        AfxMessageBox(message, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    CString text;
    // A kind or index with no generator is not an error: the stored text is then "M30" alone and
    // the call returns TRUE.
    if (known) {
        add_line(text, "(smptime=" + (samplingTime != nullptr ? *samplingTime : CString("0")) + ")");
        text += body;
    }
    add_line(text, "M30");
    ElementAt(programIndex).SetText(text);
    return TRUE;
}

}  // namespace pathwriter
