// plugins/probehub/program_info.cpp
#include "plugins/probehub/program_info.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/containers.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/strings.h"
#include "plugins/probehub/strings.h"

namespace probehub {

namespace {

// Turns the text settings of a measurement item into an NC program and estimates how long that
// program runs. The time comes first: UpdateSamplingTime leaves its text in m_strSmpTime, and
// BuildProgram copies that text into the opening comment without computing it again. BuildProgram
// then lets the body for the program type check its fields and append its blocks, and stores the
// result only when no field was refused. The NC is reached through m_pNc alone, for diameter axes
// and for the feed of corners in rapid traverse.
constexpr int kMaxDecimals = 6;  // digits after the point a field may hold
// Passed to NcGetParameter together with the address of an int, so the two must change together.
constexpr int kParamTypeInt = 3;
constexpr int kInfoRoom = 256;  // an NC information text
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMinSeconds = 0.01;
// The estimate is held between these two bounds, so its text has at most four digits before the
// point.
constexpr double kMaxSeconds = 9999.99;
constexpr double kSecondsPerMinute = 60.0;

// The accepted range of each field, as the boxes name it.
struct FieldRange {
    // The bounds are texts because the box shows them as they stand, while the check converts the
    // same texts with atof; message and check cannot drift apart.
    const char* lower;
    const char* upper;
};
constexpr FieldRange kMCodeRange{"0", "999999"};
constexpr FieldRange kLengthRange{"-999999.999999", "999999.999999"};
constexpr FieldRange kPositiveRange{"0.000001", "999999.999999"};
// One digit less before the point than the other lengths, so a side doubled for a diameter axis
// still has at most six.
constexpr FieldRange kSquareRange{"0.000001", "99999.999999"};
constexpr FieldRange kDwellRange{"0.001", "99999.999"};
constexpr FieldRange kRepeatRange{"1", "100"};
constexpr FieldRange kSpinRange{"0", "999999"};
// A pitch of 0 cuts no thread (the cycle's F0 would stop at the NC's alarm),
// so the range the box names starts above it.
constexpr FieldRange kScrewRange{"0.000001", "100.0"};

constexpr const char* kNewLine = "\r\n";

// An index outside the list, -1 for no axis included, gives an empty letter instead of a read past
// the array.
CString letter_at(const CStringArray& letters, int index) {
    if (index < 0 || index >= static_cast<int>(letters.GetSize())) return CString();
    return letters.GetAt(index);
}

void add_line(CString& text, const CString& line) {
    text += line;
    text += kNewLine;
}

// The arguments go on to a printf-style Format, so strings must be passed as GetString() pointers,
// not as CString objects.
CString format(const char* fmt, auto... args) {
    CString out;
    out.Format(fmt, args...);
    return out;
}

}  // namespace

// --- The NC reads -----------------------------------------------------------

int CProgramNc::ReadDiameterFlag(int serialAxis, int& dia) const {
    // Zeroed so that the first byte is defined whatever length the NC writes.
    char info[kInfoRoom] = {};
    if (framework::Kvtif().NcGetInformation("DIA", info, serialAxis) != 0) return 0;
    // The cast keeps a byte above 127 from turning into a negative number.
    dia = static_cast<unsigned char>(info[0]);
    return 1;
}

int CProgramNc::ReadG1MaxSpeed(int serialAxis, int& speed) const {
    int system = 0, axis = 0;
    // The parameter read wants a system and an axis within it, so the serial number is converted
    // first; speed stays untouched when either call fails.
    if (framework::Kvtif().ConvertSerialAxisToSystemAxis(serialAxis, &system, &axis) != 0) return 0;
    int value = 0;
    if (framework::Kvtif().NcGetParameter(system, axis, "AFTER_INTERP_G1_MAX_SPEED", &value, kParamTypeInt) != 0)
        return 0;
    speed = value;
    return 1;
}

bool CProgramNc::IsReady() const { return framework::Kvtif().IsReady(); }

const CProgramNc& KvtifProgramNc() {
    // Built on the first call and kept until the process ends, so the plain pointers held by
    // CProgramInfo objects stay valid. The class has no data, so one object can serve them all.
    static const CProgramNc nc;
    return nc;
}

// --- Number texts -----------------------------------------------------------

CString TrimTrailingZeros(const CString& text) {
    // Without a point the zeros are part of the value: 100 must not become 1.
    if (text.Find('.') < 0) return text;
    CString out = text;
    int length = out.GetLength();
    while (length > 0 && out[length - 1] == '0') --length;
    // The loop stops at the point at the latest, so "0.000" gives "0." and never an empty text.
    out.Truncate(length);
    return out;
}

CString FormatNumber(double value) { return TrimTrailingZeros(format("%.6f", value)); }

CString WithPoint(const CString& text) { return text.Find('.') >= 0 ? text : text + "."; }

CString FormatRangeMessage(UINT message, const char* lower, const char* upper) {
    // The loaded text serves as the format, so it must take two strings, the lower bound first.
    return format(framework::LoadText(message).GetString(), lower, upper);
}

CProgramInfo::CProgramInfo() : m_pNc(&KvtifProgramNc()) {}

// Checks the form of a number text, not its range, and hands back in points how many decimal
// points it met. Callers use that count to see whether a point must still be added, but it is
// complete only when the result is 1, since a refusal can leave the loop early.
int CProgramInfo::CheckNumericText(const CString& text, int allowNegative, int& points, int allowDecimals) {
    points = 0;
    if (!allowNegative && std::atof(text) < 0) return 0;
    if (text.IsEmpty() || text == "." || text == "-") return 0;
    // A digit must stand before a leading point: "0.5" passes, ".5" does not.
    if (text[0] == '.') return 0;
    int after = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        // strchr also finds the terminating zero of its list, so a zero character inside the text
        // has to be refused by its own test.
        if (std::strchr("0123456789.-", c) == nullptr || c == '\0') return 0;
        if (c == '-' && i != 0) return 0;
        // Counted before the point itself is noticed, so the point is not taken for a digit:
        // "1.25" gives 2.
        if (points > 0) ++after;
        if (c == '.' && ++points > 1) return 0;
    }
    // Six digits pass and a seventh refuses the text, zeros included; a caller that wants trailing
    // zeros ignored trims first.
    if (after >= kMaxDecimals + 1) return 0;
    // The point alone is enough to refuse a whole-number field, so "5." fails as "5.5" does.
    if (points > 0 && !allowDecimals) return 0;
    return 1;
}

void CProgramInfo::CheckPositiveText(CString& text, int& valid) {
    int points = 0;
    const double value = std::atof(text);
    // The form is tested as well as the value because atof stops quietly at the first bad
    // character: "12abc" would count as 12.
    valid = CheckNumericText(text, FALSE, points, TRUE) && value >= std::atof(kPositiveRange.lower) &&
            value <= std::atof(kPositiveRange.upper);
    // Only an accepted text is changed: "20" becomes "20.", while "20.5" stays.
    if (valid && points == 0) text += ".";
}

void CProgramInfo::MakeStraightLength(CString& out, const CString& radius, const CString& side, int diameter) {
    // Each side loses one radius at both ends. Side 100 and radius 20 give 60, or 120 on a
    // diameter axis, written "60." and "120.".
    double length = std::atof(side) - 2.0 * std::atof(radius);
    if (diameter == 1) length *= 2.0;
    out = FormatNumber(length);
}

// Callers test the result as a condition and pass it up as the refusal, so message must not be 0.
// The bounds themselves are accepted, and the text is left unchanged: adding the point is the
// caller's task.
UINT CProgramInfo::CheckField(const CString& text, int allowNegative, int allowDecimals, const char* lower,
                              const char* upper, UINT message) {
    int points = 0;
    const double value = std::atof(text);
    if (CheckNumericText(text, allowNegative, points, allowDecimals) && value >= std::atof(lower) &&
        value <= std::atof(upper))
        return 0;
    AfxMessageBox(FormatRangeMessage(message, lower, upper), MB_ICONEXCLAMATION);
    return message;
}

int CProgramInfo::GetG1MaxSpeed(int serialAxis, double& speed) {
    if (m_nNcConnected != 1 || !m_pNc->IsReady()) return 0;
    int value = 0;
    if (!m_pNc->ReadG1MaxSpeed(serialAxis, value)) {
        AfxMessageBox(framework::LoadText(framework::IDS_NC_LINK_FAILED), MB_ICONSTOP);
        // Marking the link as down makes later calls return at the first test, so the box appears
        // once and not for each axis or turn. This is why the method is not const.
        m_nNcConnected = 0;
        return 0;
    }
    speed = value;
    return 1;
}

// --- The build --------------------------------------------------------------

CString CProgramInfo::ModeLine(bool tap) const {
    if (m_nMachine == kMachineCentre) {
        // Tapping takes the G64 line whatever m_nAdjust says. For the other programs 1 selects G64
        // and 0 selects G61.1; another value gives an empty line.
        return tap || m_nAdjust == 1 ? "G91G94G64G49G40" : (m_nAdjust == 0 ? "G91G94G61.1G49G40" : "");
    }
    if (m_nMachine == kMachineLathe) {
        // The even systems get no G91 because their axis letters are already the incremental ones;
        // the odd systems need G91 to make the same moves incremental.
        if (m_nGCode == 2 || m_nGCode == 4 || m_nGCode == 6) return "G98G97G40";
        if (m_nGCode == 3 || m_nGCode == 5 || m_nGCode == 7) return "G94G97G91G40";
    }
    return "";
}

CString CProgramInfo::DwellLine() const {
    // The block is written even without a dwell, so a program has the same number of blocks in
    // both cases.
    if (m_nDwell == 0) return "G04X0";
    // Trimmed and then given a point: "0.500" becomes "G04X0.5" and "1" becomes "G04X1.".
    return "G04X" + WithPoint(TrimTrailingZeros(m_strDwellValue));
}

void CProgramInfo::PlaneWords(CString& planeWord, CString& centreWord) const {
    struct Plane {
        const char* pair;
        const char* word;
        const char* centre;
    };
    static constexpr Plane kPlanes[] = {{"IJ", "G17", "I"}, {"JK", "G19", "J"}, {"KI", "G18", "K"}};
    planeWord.Empty();
    // The centre word K and an empty plane word remain when m_strPlane is empty or matches no
    // pair.
    centreWord = "K";
    if (m_strPlane.IsEmpty()) return;
    // Only the first and last characters count and their order does not matter: "IJ" and "JI" both
    // give G17 with I. A single letter is compared as both, so the first row containing it wins.
    const char first = m_strPlane[0];
    const char last = m_strPlane[m_strPlane.GetLength() - 1];
    for (const Plane& plane : kPlanes) {
        if (std::strchr(plane.pair, first) != nullptr && std::strchr(plane.pair, last) != nullptr) {
            planeWord = plane.word;
            centreWord = plane.centre;
            return;
        }
    }
}

int CProgramInfo::BuildProgram(const CStringArray& letters, const CStringArray& absoluteLetters) {
    if (CheckField(m_strMCode, FALSE, FALSE, kMCodeRange.lower, kMCodeRange.upper, IDS_RANGE_MCODE) != 0) return 0;
    // The text is gathered in a local string, so a refusal further down drops it and m_Program
    // keeps its former program.
    CString text = format("(smptime=%s)%s", m_strSmpTime.GetString(), kNewLine);
    const CString first = m_nAxis1 != -1 ? letter_at(letters, m_nAxis1) : CString();
    int refused = 0;
    switch (m_nProgType) {
    case kProgReciprocation: refused = MakeReciprocation(text, first); break;
    case kProgCircle: refused = MakeCircle(text); break;
    case kProgSquare: refused = MakeSquare(text, letters); break;
    case kProgSynchronousTap: refused = MakeSynchronousTap(text, letters, absoluteLetters); break;
    // An unknown type is not refused; its program holds the time comment and the M-code line
    // alone.
    default: break;
    }
    if (refused != 0) return 0;
    add_line(text, "M" + m_strMCode);
    // SetText also clears the modified mark, so a fresh build replaces hand edits and counts as
    // unedited.
    m_Program.SetText(text);
    return 1;
}

int CProgramInfo::MakeReciprocation(CString& text, const CString& axisLetter) {
    // Trimmed before the check so that trailing zeros do not use up the six decimals: "1.0000000"
    // is accepted as "1.".
    const CString stroke = TrimTrailingZeros(m_strStroke);
    if (UINT m = CheckField(stroke, TRUE, TRUE, kLengthRange.lower, kLengthRange.upper, IDS_RANGE_STROKE)) return m;
    const bool cutting = m_nFeed == 1;
    if (cutting) {
        if (UINT m =
                CheckField(m_strVelocity, FALSE, TRUE, kPositiveRange.lower, kPositiveRange.upper, IDS_RANGE_VELOCITY))
            return m;
    }
    // The dwell value is checked only when it will be used, so a bad text behind a switched-off
    // dwell does not block the build.
    if (m_nDwell == 1) {
        if (UINT m = CheckField(m_strDwellValue, FALSE, TRUE, kDwellRange.lower, kDwellRange.upper, IDS_RANGE_DWELL))
            return m;
    }
    if (UINT m = CheckField(m_strRepeat, FALSE, FALSE, kRepeatRange.lower, kRepeatRange.upper, IDS_RANGE_REPEAT))
        return m;

    // The moves are incremental, so the negated stroke brings the axis back to its start: "100"
    // goes out as "100." and returns as "-100.".
    const CString back = FormatNumber(-std::atof(stroke));
    const CString out = WithPoint(stroke);
    const CString feed = cutting ? "F" + WithPoint(m_strVelocity) : CString();
    const char* move = cutting ? "G01" : "G00";
    add_line(text, ModeLine(false));
    const int repeat = std::atoi(m_strRepeat);
    for (int i = 1; i <= repeat; ++i) {
        // Only the outward block carries the turn number. Axis X, stroke 100 and feed 1000 give
        // "N1G01X100.F1000." on the first turn.
        add_line(text, format("N%d%s%s%s", i, move, axisLetter.GetString(), out.GetString()) + feed);
        add_line(text, DwellLine());
        add_line(text, format("%s%s%s", move, axisLetter.GetString(), back.GetString()) + feed);
        // The second dwell, at the start point, is why EstimateSeconds counts the dwell twice per
        // turn.
        add_line(text, DwellLine());
    }
    return 0;
}

int CProgramInfo::MakeCircle(CString& text) {
    // The feed is checked whatever m_nFeed says, because an arc block needs an F word in any case.
    if (UINT m = CheckField(m_strVelocity, FALSE, TRUE, kPositiveRange.lower, kPositiveRange.upper, IDS_RANGE_VELOCITY))
        return m;
    if (UINT m = CheckField(m_strRadius, FALSE, TRUE, kPositiveRange.lower, kPositiveRange.upper, IDS_RANGE_RADIUS))
        return m;
    if (UINT m = CheckField(m_strRepeat, FALSE, FALSE, kRepeatRange.lower, kRepeatRange.upper, IDS_RANGE_REPEAT))
        return m;
    const CString velocity = WithPoint(m_strVelocity);
    const CString radius = WithPoint(m_strRadius);
    add_line(text, ModeLine(false));
    CString plane, centre;
    PlaneWords(plane, centre);
    add_line(text, plane);
    const char* arc = m_nClock == 1 ? "G03" : "G02";
    if (m_nMachine == kMachineLathe) {
        const CString line = format("%s%s%sF%s", arc, centre.GetString(), radius.GetString(), velocity.GetString());
        add_line(text, line);
        add_line(text, line);
    } else {
        // With a centre and no end point the arc is a full circle, and P carries the count. Radius
        // 20, feed 1000 and 3 repeats in the IJ plane give "G02I20.F1000.P3".
        add_line(text, format("%s%s%sF%sP%s", arc, centre.GetString(), radius.GetString(), velocity.GetString(),
                              m_strRepeat.GetString()));
    }
    return 0;
}

// Gives the corners of a rapid square their feed, as G00 blocks supply none. The slower axis
// decides: limits of 6000 and 4000 give "F4000.". When only the first axis can be read its limit
// stands alone, and when that read fails the velocity setting is used.
CString CProgramInfo::RapidArcFeed() {
    double first = 0, second = 0;
    double speed = 0;
    if (GetG1MaxSpeed(m_nAxis1, first)) {
        speed = GetG1MaxSpeed(m_nAxis2, second) ? std::min(first, second) : first;
    } else {
        speed = std::atof(m_strVelocity);
    }
    return "F" + FormatNumber(speed);
}

int CProgramInfo::MakeSquare(CString& text, const CStringArray& letters) {
    const bool cutting = m_nFeed == 1;
    if (cutting) {
        if (UINT m =
                CheckField(m_strVelocity, FALSE, TRUE, kPositiveRange.lower, kPositiveRange.upper, IDS_RANGE_VELOCITY))
            return m;
    }
    // The corner offsets along a diameter axis are diameters: twice the radius.
    CString r = m_strRadius, r1 = m_strRadius, r2 = m_strRadius;
    int diameter1 = 0, diameter2 = 0, dia = 0;
    // A flag that cannot be read leaves the axis treated as a radius axis, without a message.
    if (m_pNc->ReadDiameterFlag(m_nAxis1, dia) && dia == 1) {
        r1 = FormatNumber(2.0 * std::atof(m_strRadius));
        diameter1 = 1;
    }
    if (m_pNc->ReadDiameterFlag(m_nAxis2, dia) && dia == 1) {
        r2 = FormatNumber(2.0 * std::atof(m_strRadius));
        diameter2 = 1;
    }
    // An empty radius means a square with sharp corners; it must skip the check below, which would
    // refuse an empty text.
    const bool corners = !m_strRadius.IsEmpty();
    if (corners) {
        // The doubled texts are checked on their own, since doubling can pass the limit: 600000 is
        // in range but 1200000 is not. The check also adds the point that r may still lack.
        for (CString* radius : {&r, &r1, &r2}) {
            int valid = 0;
            CheckPositiveText(*radius, valid);
            if (!valid) {
                AfxMessageBox(FormatRangeMessage(IDS_RANGE_RADIUS, kPositiveRange.lower, kPositiveRange.upper),
                              MB_ICONEXCLAMATION);
                return IDS_RANGE_RADIUS;
            }
        }
    }
    if (m_nDwell == 1) {
        if (UINT m = CheckField(m_strDwellValue, FALSE, TRUE, kDwellRange.lower, kDwellRange.upper, IDS_RANGE_DWELL))
            return m;
    }
    if (UINT m = CheckField(m_strSquare, FALSE, TRUE, kSquareRange.lower, kSquareRange.upper, IDS_RANGE_SQUARE))
        return m;
    if (UINT m = CheckField(m_strRepeat, FALSE, FALSE, kRepeatRange.lower, kRepeatRange.upper, IDS_RANGE_REPEAT))
        return m;
    // A radius of exactly half the side passes and leaves straights of length 0. A larger one
    // would make the lengths negative, and the formats below, which write their own minus sign,
    // would then print two.
    if (corners && std::atof(m_strSquare) < 2.0 * std::atof(m_strRadius)) {
        AfxMessageBox(framework::LoadText(IDS_SQUARE_CORNER_TOO_LARGE), MB_ICONEXCLAMATION);
        return IDS_SQUARE_CORNER_TOO_LARGE;
    }

    add_line(text, ModeLine(false));
    const CString a1 = m_nAxis1 != -1 ? letter_at(letters, m_nAxis1) : CString("NON");
    const CString a2 = m_nAxis2 != -1 ? letter_at(letters, m_nAxis2) : CString("NON");
    CString plane, centre;
    PlaneWords(plane, centre);
    add_line(text, plane);

    // The pairs whose second axis follows the first against the plane's sense.
    static constexpr const char* kReversedPairs[][2] = {{"X", "Z"}, {"Y", "X"}, {"Z", "Y"},
                                                        {"U", "W"}, {"V", "U"}, {"W", "V"}};
    bool reversed = false;
    for (const auto& pair : kReversedPairs) reversed = reversed || (a1 == pair[0] && a2 == pair[1]);
    // A reversed pair swaps the arc word: with m_nClock 0, X then Y gives G02, while X then Z
    // gives G03.
    const bool clockwise = (m_nClock == 0) != reversed;
    const CString arc = clockwise ? "G02" : "G03";

    CString l1, l2;
    MakeStraightLength(l1, m_strRadius, m_strSquare, diameter1);
    MakeStraightLength(l2, m_strRadius, m_strSquare, diameter2);
    const char* move = cutting ? "G01" : "G00";
    const CString velocity = cutting ? "F" + WithPoint(m_strVelocity) : CString();
    // These pointers lead into the strings above, which must not be changed until the loop is
    // done.
    const char* A1 = a1.GetString();
    const char* A2 = a2.GetString();
    const char* L1 = l1.GetString();
    const char* L2 = l2.GetString();
    const char* R = r.GetString();
    const char* R1 = r1.GetString();
    const char* R2 = r2.GetString();
    const char* G = arc.GetString();
    // The signs of the path follow m_nClock alone; the reversal of the axis pair affects only the
    // arc word.
    const bool ccw = m_nClock == 1;
    const int repeat = std::atoi(m_strRepeat);
    // One turn is four straights and, with a radius, four corners, all incremental. The moves
    // along each axis add up to zero, so every turn ends where it began and the next one can start
    // there.
    for (int i = 1; i <= repeat; ++i) {
        add_line(text, format(ccw ? "N%d%s%s-%s" : "N%d%s%s%s", i, move, A1, L1) + velocity);
        if (corners) {
            // A cutting square has its F on the first straight, and it stays in force for the
            // blocks after it. A rapid square has none yet, so its first corner brings one.
            const CString feed = cutting ? CString() : RapidArcFeed();
            add_line(text,
                     format(ccw ? "%s%s-%s%s-%sR%s%s" : "%s%s%s%s-%sR%s%s", G, A1, R1, A2, R2, R, feed.GetString()));
        }
        // The move word is written again on each straight, because the corner before it left G02
        // or G03 in force.
        add_line(text, format("%s%s-%s", move, A2, L2));
        if (corners) add_line(text, format(ccw ? "%s%s%s%s-%sR%s" : "%s%s-%s%s-%sR%s", G, A1, R1, A2, R2, R));
        add_line(text, format(ccw ? "%s%s%s" : "%s%s-%s", move, A1, L1));
        if (corners) add_line(text, format(ccw ? "%s%s%s%s%sR%s" : "%s%s-%s%s%sR%s", G, A1, R1, A2, R2, R));
        add_line(text, format("%s%s%s", move, A2, L2));
        if (corners) add_line(text, format(ccw ? "%s%s-%s%s%sR%s" : "%s%s%s%s%sR%s", G, A1, R1, A2, R2, R));
        add_line(text, DwellLine());
    }
    return 0;
}

int CProgramInfo::MakeSynchronousTap(CString& text, const CStringArray& letters, const CStringArray& absoluteLetters) {
    if (UINT m = CheckField(m_strSpin, FALSE, FALSE, kSpinRange.lower, kSpinRange.upper, IDS_RANGE_SPIN)) return m;
    if (UINT m = CheckField(m_strDepth, TRUE, TRUE, kLengthRange.lower, kLengthRange.upper, IDS_RANGE_DEPTH)) return m;
    if (UINT m = CheckField(m_strRPoint, TRUE, TRUE, kLengthRange.lower, kLengthRange.upper, IDS_RANGE_RPOINT))
        return m;
    if (UINT m = CheckField(m_strScrew, FALSE, TRUE, kScrewRange.lower, kScrewRange.upper, IDS_RANGE_SCREW)) return m;
    if (UINT m = CheckField(m_strRepeat, FALSE, FALSE, kRepeatRange.lower, kRepeatRange.upper, IDS_RANGE_REPEAT))
        return m;
    // Without a dwell the cycle still gets its P word, as P0.
    CString dwell = "0";
    if (m_nDwell == 1) {
        if (UINT m = CheckField(m_strDwellValue, TRUE, TRUE, kDwellRange.lower, kDwellRange.upper, IDS_RANGE_DWELL))
            return m;
        dwell = WithPoint(m_strDwellValue);
    }
    add_line(text, ModeLine(true));
    add_line(text, "S" + m_strSpin);
    // On some lathe systems the other list holds the incremental letter, so the test for X needs
    // the absolute one; the cycle block itself uses the incremental letter.
    const CString absolute = letter_at(absoluteLetters, m_nAxis1);
    if (absolute == "X") add_line(text, "G19");
    const bool xAxis = absolute == "X";
    const char* cycle = m_nMachine == kMachineLathe
                            ? (m_nDirection == 0 ? (xAxis ? "G88" : "G84") : (xAxis ? "G88.1" : "G84.1"))
                            : (m_nDirection == 0 ? "G74" : "G84");
    // The repeat count stands under K on a lathe and under L on a machining centre; the remaining
    // words are the same.
    const char* fmt = m_nMachine == kMachineLathe ? "%s%s%sR%sP%sF%sK%s,R1" : "%s%s%sR%sP%sF%sL%s,R1";
    // The temporary strings live until the whole call ends, so their pointers are valid inside
    // format. On a machining centre with axis Z, direction 0, depth -30, R point 0, dwell 0.5,
    // pitch 1.0 and one repeat, the block is "G74Z-30.R0.P0.5F1.L1,R1".
    add_line(text, format(fmt, cycle, letter_at(letters, m_nAxis1).GetString(),
                          TrimTrailingZeros(WithPoint(m_strDepth)).GetString(),
                          TrimTrailingZeros(WithPoint(m_strRPoint)).GetString(), TrimTrailingZeros(dwell).GetString(),
                          TrimTrailingZeros(WithPoint(m_strScrew)).GetString(), m_strRepeat.GetString()));
    add_line(text, "G04X1.");
    return 0;
}

// --- The measurement time ---------------------------------------------------

double CProgramInfo::EstimateSeconds(int dwellChecked) const {
    // The unknown-speed text is caught before atof, which would read it as 0 and so yield the
    // shortest time instead of "unknown".
    const double v = m_strVelocity == kUnknownSpeed ? -1.0 : std::atof(m_strVelocity);
    if (v == -1.0) return -1.0;
    const double s = std::atof(m_strStroke);
    const double d = dwellChecked ? std::atof(m_strDwellValue) : 0.0;
    const double r = std::atof(m_strRadius);  // an empty radius is 0: no corners
    const double n = std::atof(m_strRepeat);
    const double q = std::atof(m_strSquare);
    const double p = std::atof(m_strScrew);
    const double w = std::atof(m_strSpin);
    const double h = std::atof(m_strDepth);
    double t = 0;
    switch (m_nProgType) {
    // Out and back, each with a dwell: stroke 100 at 1000 per minute takes 6 s, so with a dwell of
    // 0.5 s one turn takes 2 * 6.5 = 13 s. A feed of 0 gets the shortest time and avoids the
    // division.
    case kProgReciprocation: t = v == 0 ? kMinSeconds : 2.0 * (std::fabs(s) * kSecondsPerMinute / v + d) * n; break;
    case kProgCircle: t = v == 0 ? kMinSeconds : kTwoPi * r * n * kSecondsPerMinute / v; break;
    case kProgSquare:
        // Each turn: four sides shortened by the corners, and the corners' full
        // circle.
        t = v == 0 ? kMinSeconds : n * (4.0 * q - 8.0 * r + kTwoPi * r) * kSecondsPerMinute / v;
        break;
    case kProgSynchronousTap:
        // Pitch times spindle speed is the feed per minute. Depth -30, pitch 1, speed 100 and
        // dwell 0.5 give 36 + 0.5 = 36.5 s; the absolute value is needed because depths may be
        // negative.
        t = p == 0 || w == 0 ? kMinSeconds : (2.0 * std::fabs(h) * kSecondsPerMinute / (p * w) + d) * n;
        break;
    default: break;
    }
    // An unknown program type arrives here with 0 and leaves with the lower bound, so a negative
    // result can only mean an unknown speed.
    return std::clamp(t, kMinSeconds, kMaxSeconds);
}

void CProgramInfo::UpdateSamplingTime(int dwellChecked) {
    const double t = EstimateSeconds(dwellChecked);
    // Call this after changing a setting and before BuildProgram, which copies the text as it
    // finds it. 13 seconds become "13.00".
    m_strSmpTime = t < 0 ? CString(kUnknownSpeed) : format("%4.2f", t);
}

}  // namespace probehub
