// plugin_libs/test_program_model/program_info_ary.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"
#include "platform/types.h"
#include "plugin_libs/test_program_model/program_info.h"

namespace pathwriter {

// The program sets of one tuning kind: one per axis (kinds 0 to 6) or per
// plane (kinds 7 to 10), in the order of the axis or plane list, with the
// circle settings the circle programs start from.
class CProgramInfoAry : public CArray<CProgramInfo> {
public:
    double m_dRadius1Type2 = 100.0;
    double m_dRadius2Type2 = 100.0;
    double m_dFeed1Type2 = 3000.0;
    double m_dFeed2Type2 = 5000.0;
    double m_dRadius1Type3 = 100.0;
    double m_dRadius2Type3 = 100.0;
    double m_dFeed1Type3 = 3000.0;
    double m_dFeed2Type3 = 5000.0;
    int m_nTuningKind = 0;

    // Rebuilds the array from scratch: reads the circle settings from KVT.ini,
    // makes one set per label with the kind's defaults, reads each set's
    // programs from disk and gives it one reference-move entry per axis.
    void Build(int tuningKind, int machineType, const char* projectFolder, const CStringArray& axisLabels,
               const CStringArray& planeLabels);

    // Saves every selected set under the label of its position; all are
    // tried, FALSE when any failed.
    BOOL SaveSelected(const char* projectFolder, int machineType, const CStringArray& labels);

private:
    void ReadCircleSettings();
    void Seed(CProgramInfo& set, int index, const CStringArray& planeLabels) const;
};

}  // namespace pathwriter
