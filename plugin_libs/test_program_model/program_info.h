// plugin_libs/test_program_model/program_info.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"
#include "platform/types.h"
#include "plugin_libs/test_program_model/program_axis_info.h"
#include "plugin_libs/test_program_model/program_data.h"

namespace pathwriter {

// Interpolation variants of the machining-centre headers.
constexpr int kBeforeInterpolation = 0;
constexpr int kAfterInterpolation = 1;

// Results of the move generators.
constexpr int kGenerateOk = 0;

// One program set: the programs of one tuning kind for one axis or plane, in
// catalogue order, with the parameters they are generated from. Numbers are
// kept as the texts the user typed and checked only when generating.
class CProgramInfo : public CArray<CProgramData> {
public:
    int m_nTuningKind = 0;
    CString m_strStroke = "100";        // mm
    CString m_strFeed = "0";            // mm/min
    int m_nDwellEnabled = 0;
    CString m_strDwell = "0.5";         // s
    int m_nCreated = 0;                 // every program file was read from disk
    int m_nSelected = 0;                // to be generated and saved
    CString m_strSamplingTime1 = "5";   // s
    CString m_strRadius;                // mm, circle kinds
    int m_nDirection = 0;               // 0 clockwise (G02), 1 counter-clockwise (G03)
    CString m_strPlaneLabel;            // "$1-IJ", circle kinds
    CString m_strSamplingTime2 = "5";   // s, the programs without dwell
    CString m_strSoftLimitMinus;
    CString m_strSoftLimitPlus;
    CProgramAxisInfoAry m_aryAxisInfo;  // reference move, one per configured axis

    CString GetStroke() const { return m_strStroke; }
    CString GetFeed() const { return m_strFeed; }
    CString GetDwell() const { return m_strDwell; }
    CString GetSamplingTime1() const { return m_strSamplingTime1; }
    CString GetRadius() const { return m_strRadius; }

    // Sizes the set to the catalogue list of the kind and machine type and
    // reads every program from projectFolder\label\<kind folder>\. Created
    // is 1 only when every file was read (0 for an empty list).
    BOOL Load(const char* projectFolder, int tuningKind, int machineType, const char* label);
    // Creates projectFolder\label\<kind folder>\ and writes every program
    // under its catalogue name. FALSE when the folder cannot be created or a
    // program cannot be written (the others are written still).
    BOOL Save(int machineType, const char* projectFolder, const char* label);
    // The file Save writes the program at programIndex to; empty for an
    // index outside the catalogue list.
    CString GetProgramPath(int machineType, const char* projectFolder, const char* label, int programIndex) const;

    // Generates the program at programIndex from the set's parameters.
    // TRUE when its text was replaced; FALSE after the error box (821 to
    // 825), the old text staying. gcodeSystem is 2 to 7.
    BOOL BuildProgramText(int machineType, const CStringArray& axisWords, const CStringArray& referenceWords,
                          int axisIndex, int programIndex, int gcodeSystem);

    // The generators append to text, and leave it as it was when they fail.
    BOOL MakeReferenceMoveProgram(int machineType, CString& text, int gcodeSystem,
                                  const CStringArray& referenceWords) const;
    int MakeReciprocatingMove(int machineType, int interpolation, BOOL cuttingFeed, int gcodeSystem,
                              const CString& word, CString& text, BOOL twice) const;
    int MakeStrokeMove(int machineType, int interpolation, BOOL cuttingFeed, int gcodeSystem, BOOL plus,
                       const CString& word, CString& text, BOOL noDwellLine) const;
    int MakeCircleProgram(int machineType, CString& text) const;

    // A stroke, feed, dwell or radius: digits with at most one ".", not
    // starting with "."; a "-" only first and only with allowNegative.
    // points (0 or 1) is written only when the text is valid.
    static BOOL CheckNumericText(const CString& text, BOOL allowNegative, int& points);

private:
    int DwellLine(CString& line) const;
};

}  // namespace pathwriter
