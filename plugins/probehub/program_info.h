// plugins/probehub/program_info.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"
#include "platform/types.h"
#include "plugins/probehub/program_data.h"

namespace probehub {

// Program kinds (ProgType) and machine types (Machine) of an item's settings.
constexpr int kProgReciprocation = 0;
constexpr int kProgCircle = 1;
constexpr int kProgSquare = 2;
constexpr int kProgSynchronousTap = 3;
constexpr int kMachineLathe = 0;
constexpr int kMachineCentre = 1;

// The sampling-time text of a feed rate the launcher cannot know (rapid
// traverse without the NC).
constexpr char kUnknownSpeed[] = "*****";

// What the generator asks of the NC: the diameter flag and the cutting-feed
// limit of a serial axis. The default reads them through the plug-in's NC
// interface; tests put a fixed machine in its place.
class CProgramNc {
public:
    virtual ~CProgramNc() = default;
    // 1 when the axis's "DIA" information could be read; its first byte in dia.
    virtual int ReadDiameterFlag(int serialAxis, int& dia) const;
    // 1 when "AFTER_INTERP_G1_MAX_SPEED" of the axis could be read.
    virtual int ReadG1MaxSpeed(int serialAxis, int& speed) const;
    // Whether the NC interface is loaded and its link initialised.
    virtual bool IsReady() const;
};
const CProgramNc& KvtifProgramNc();

// The settings of one measurement item, named after their keys in
// ProbeHub.ini, and the program built from them.
class CProgramInfo {
public:
    CProgramInfo();
    virtual ~CProgramInfo() = default;
    CProgramInfo(const CProgramInfo&) = default;
    CProgramInfo& operator=(const CProgramInfo&) = default;

    // Builds the item's program into m_Program: 1 when built, 0 when a field
    // was refused (its box was shown; the program is then unchanged).
    // letters: one address per axis of the launcher's list (incremental on a
    // lathe of G-code system 2, 4 or 6); absoluteLetters: the same list
    // without that replacement.
    int BuildProgram(const CStringArray& letters, const CStringArray& absoluteLetters);

    // The bodies; 0 or the number of the message that refused a field.
    int MakeReciprocation(CString& text, const CString& axisLetter);
    int MakeCircle(CString& text);
    int MakeSquare(CString& text, const CStringArray& letters);
    int MakeSynchronousTap(CString& text, const CStringArray& letters, const CStringArray& absoluteLetters);

    // Recomputes the sampling-time text from the settings (dwellChecked: the
    // launcher's dwell box).
    void UpdateSamplingTime(int dwellChecked);
    // The time of the program in seconds, clamped; -1 when the feed rate is
    // unknown.
    double EstimateSeconds(int dwellChecked) const;

    static int CheckNumericText(const CString& text, int allowNegative, int& points, int allowDecimals);
    static void CheckPositiveText(CString& text, int& valid);
    static void MakeStraightLength(CString& out, const CString& radius, const CString& side, int diameter);
    int GetG1MaxSpeed(int serialAxis, double& speed);

    void SetNc(const CProgramNc* nc) { m_pNc = nc != nullptr ? nc : &KvtifProgramNc(); }

    int m_nMachine = 0;
    int m_nGCode = 0;
    CString m_strMCode;
    int m_nProgType = 0;
    int m_nAxis1 = 0;
    int m_nAxis2 = 0;
    int m_nFeed = 0;
    int m_nAdjust = 0;
    CString m_strStroke;
    CString m_strVelocity;
    CString m_strRadius;
    CString m_strRepeat;
    int m_nDwell = 0;
    CString m_strDwellValue;
    CString m_strSmpTime;
    CString m_strScrew;
    CString m_strSquare;
    int m_nClock = 0;
    int m_nDirection = 0;
    CString m_strSpin;
    CString m_strRPoint;
    CString m_strDepth;
    CString m_strPlane;
    int m_nNcConnected = 0;
    int m_nSendPrg = 0;
    CProgramData m_Program;

private:
    CString ModeLine(bool tap) const;
    CString DwellLine() const;
    // 0 or the message number; shows the range box on refusal.
    static UINT CheckField(const CString& text, int allowNegative, int allowDecimals, const char* lower,
                           const char* upper, UINT message);
    void PlaneWords(CString& planeWord, CString& centreWord) const;
    CString RapidArcFeed();

    const CProgramNc* m_pNc;
};

// Removes the zeros after the decimal point at the end of a number text,
// keeping the point (1.500 gives 1.5, 100.000000 gives 100.).
CString TrimTrailingZeros(const CString& text);
// "%.6f" of a value, trimmed.
CString FormatNumber(double value);
// The text gets "." when it holds none (the NC reads a bare number in its
// least input unit).
CString WithPoint(const CString& text);
// The range message with its lower and upper bound texts.
CString FormatRangeMessage(UINT message, const char* lower, const char* upper);

}  // namespace probehub
