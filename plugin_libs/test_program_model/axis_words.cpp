// plugin_libs/test_program_model/axis_words.cpp
#include "plugin_libs/test_program_model/axis_words.h"

#include "plugin_libs/test_program_model/program_catalogue.h"

namespace pathwriter {

namespace {

// Derives two word lists from the axis labels: one for the measuring moves, one for the reference
// move. Both get one entry per label at the label's index, because the generators look words up by
// axis index.
constexpr const char* kNoIncrementalName = "999";

// A name set in the NC wins. Without one, X, Y and Z become U, V and W, and another letter such as
// "C" stays as it is.
CString incremental_word(const CString& word, const CString& ncName) {
    if (!ncName.IsEmpty() && ncName != kNoIncrementalName) return ncName;
    if (word == "X") return "U";
    if (word == "Y") return "V";
    if (word == "Z") return "W";
    return word;
}

}  // namespace

// "$12-X" has its dash at 3, so two characters from index 1 give "12". A label of another shape
// falls back to its second character.
CString PartSystemOfLabel(const CString& label) {
    const int dash = label.Find('-');
    if (label.Left(1) == "$" && dash > 1) return label.Mid(1, dash - 1);
    return label.Mid(1, 1);
}

void MakeAxisWords(const CStringArray& axisLabels, const CStringArray& incrementalNames,
                   const CString& currentLabel, int machineType, int gcodeSystem, CStringArray& axisWords,
                   CStringArray& referenceWords) {
    const bool incremental = machineType == kMachineLathe &&
                             (gcodeSystem == 2 || gcodeSystem == 4 || gcodeSystem == 6);
    const CString system = PartSystemOfLabel(currentLabel);
    axisWords.RemoveAll();
    referenceWords.RemoveAll();
    for (INT_PTR i = 0; i < axisLabels.GetSize(); ++i) {
        const CString& label = axisLabels[i];
        const CString word = label.GetLength() > 1 ? label.Right(1) : label;
        // An axis of another part system gets an empty word instead of being left out, which keeps
        // the indexes aligned; MakeReferenceMoveProgram passes over empty words.
        referenceWords.Add(PartSystemOfLabel(label) == system ? word : CString());
        const CString ncName = i < incrementalNames.GetSize() ? incrementalNames[i] : CString();
        axisWords.Add(incremental ? incremental_word(word, ncName) : word);
    }
}

}  // namespace pathwriter
