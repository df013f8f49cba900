// plugin_framework/program_files.h
#pragma once
#include <filesystem>

#include "platform/string.h"
#include "platform/types.h"

namespace framework {

class CTestRunWatch;

// One test program of a catalogue: its file and the caption string shown for it.
struct ProgramEntry {
    const char* file;
    UINT caption;
};

// The test programs of a tuning kind (0 to 8) for a machine type (0 lathe,
// 1 machining centre); null and count 0 when the pair has none.
const ProgramEntry* GetProgramCatalogue(int kind, int machineType, int& count);
// The program sub-folder of a tuning kind; null for an unknown kind.
const char* GetTuningKindName(int kind);

// A stored path with its folder and file names matched without regard to
// letter case, as program folders are; from the first name that does not
// exist on, the rest of the path as given.
std::filesystem::path ResolveProgramPath(const char* path);

// What reading a program file came to.
enum class ProgramFileState {
    Read,     // taken: it ends as a program
    Missing,  // not there, or not readable
    Refused,  // there, but it does not end as a program
};

// The program's lines without empty lines and "%" lines, each ended by CR LF;
// 1 when the file could be read. A program file ends with the line "%"
// (blanks, blank lines and the DOS end-of-file byte may follow it, and are
// not read); a cut loses that line first. Before it the program is judged as
// the NC reads it: block by block (";" ends a block), a "%" line after a
// block ending the tape, and nothing read after the block that ends the
// program (M2 or M30, among its other words). Every block up to there must be
// one the NC reads (comments closed, each word a letter and a number, an M
// code a plain whole number); without an M2 or M30 the last block must hold
// the program's own M code (a measurement may choose it). A file that does
// not end so is refused with a message naming the line and what it lacks,
// and 0; text is left as it was. state, when given, says which of the three
// it was.
int ReadProgramText(const char* path, CString& text, ProgramFileState* state = nullptr);
// The program's lines as ReadProgramText gives them, however the file ends,
// without a message: what an editor shows, so that a refused file can be
// mended there.
ProgramFileState ReadProgramLines(const char* path, CString& text);
// Whether a program file is there but refused as ReadProgramText refuses it
// (the user told so): nothing of it may be sent to the NC. A missing file is
// not cut; its load fails on its own.
bool IsCutProgramFile(const char* path);
// Whether a program's text, saved (its lines, then "%"), would be read back;
// when not, the reader's message is shown with path (the file it is meant
// for) and false is given. Every editor asks before it saves a program.
bool CheckProgramTextEnds(const char* text, const char* path);
// Writes a program: its lines ended by CR LF, then "%" with no line end. A
// text that would not be read back is refused (CheckProgramTextEnds) and
// nothing written. The folder is created when missing; a failure shows error
// 803. 1 when written.
int SaveProgramText(const char* text, const char* path);
// The sampling time of a program's first line "(smptime=<seconds>)" (or
// "(SMPTIME=...)"); -1 for any other first line.
double ParseSmpTime(const char* text);

class CGetSmpTime {
public:
    double GetSmpTime(const char* text) const { return ParseSmpTime(text); }
};

// Writes <data folder>Program/test.eia and gives its path (room for 260
// characters); 1 when written.
int WriteTestProgramFile(const char* text, char* path);
// Transfers a program to the NC for a test run in MDI mode on the part system
// of a serial axis, telling the operator what went wrong; the watch follows
// the run of a program that went over.
void TestRunProgramOnNc(const char* text, int serialAxis, CTestRunWatch& watch);

}  // namespace framework
