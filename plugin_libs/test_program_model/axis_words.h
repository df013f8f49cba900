// plugin_libs/test_program_model/axis_words.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"

namespace pathwriter {

// The address words a set's programs move the configured axes with, made
// before each generation.
// - axisLabels: "$<part system>-<letter>" per configured axis, in axis-list
//   order; incrementalNames: the NC's incremental address of each ("999":
//   none set).
// - currentLabel: the label of the set's axis, or of its plane's first axis;
//   the reference words keep only the axes of its part system.
// - On a lathe in G-code system 2, 4 or 6 the move words are the incremental
//   addresses (U, V, W for X, Y, Z unless the NC names another).
void MakeAxisWords(const CStringArray& axisLabels, const CStringArray& incrementalNames,
                   const CString& currentLabel, int machineType, int gcodeSystem, CStringArray& axisWords,
                   CStringArray& referenceWords);

// The part-system number text of an axis or plane label: what stands
// between "$" and "-".
CString PartSystemOfLabel(const CString& label);

}  // namespace pathwriter
