// plugins/backlash3/compensation_apart.h
#pragma once
#include <vector>

#include "platform/string.h"
#include "plugin_framework/parameter_restore.h"

namespace backlash3 {

// One word of the machine compensation the library switched off that does
// not stand at its value (or may not): its name, where it lies, and the
// value it is to hold.
struct CompensationWordApart {
    CString name;
    int serialAxis = -1;  // -1: a word of the whole NC
    int saved = 0;
    bool unconfirmed = false;  // its last write went unanswered: it may hold either
};

// What the library tells of the words that stand apart; none once it put them back.
std::vector<CompensationWordApart> CompensationApart();

// The words as the restore's box names them: a word of an axis with the
// axis, one of the whole NC with systemText (the tuned plane's part system).
std::vector<framework::ParameterLeftOver> CompensationLeftOver(const std::vector<CompensationWordApart>& words,
                                                               const CString& systemText);

// The words are kept in Backlash3_Save.ini beside the plug-in's other saved
// values until they are back, so that closing the program does not lose the
// values to set; a word put back is taken out, and the file goes with its
// last word.
CString CompensationSaveFilePath();
// False when the file could not be written (a full disk): the values then
// live only in the box.
bool KeepCompensationApart(const std::vector<CompensationWordApart>& words, const CString& systemText);
void ForgetCompensationApart(const std::vector<CompensationWordApart>& words, const CString& systemText);

}  // namespace backlash3
