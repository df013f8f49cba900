// plugins/speedgain/servo_r52_csv.h
#pragma once
#include <vector>

#include "platform/string.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/servo_param.h"

// The standard-parameter table: per axis the starting parameters of a
// tuning, either the motor table's standard (VGN1 of the matching motor,
// every notch cleared) or the axis's current values. The motor table is
// MOTOR_PARA.csv beside the host program.
namespace speedgain {

// Slots of an element's and a row's values.
enum StandardSlot { kSlotSpec1, kSlotMtyp, kSlotVgn1, kSlotSsf2, kSlotFhz1, kSlotFhz2, kSlotSsf6, kSlotFhz4, kSlotFhz5,
                    kSlotCount };

// The servo parameter number and name of each slot.
struct SlotParameter {
    int number;
    const char* name;
};
extern const SlotParameter kSlotParameters[kSlotCount];

class CServoR52Csv {
public:
    struct CElm {
        int nSelected = 0;
        int nFound = 0;
        CString strAxisName;
        CString strAmpVersion;
        CString strMotorName;
        int anValues[kSlotCount] = {};
    };
    using CElmArray = std::vector<CElm>;
    struct CReadBuf {
        CString strAmpVersion;
        CString strMotorName;
        int anValues[kSlotCount] = {};
    };

    CServoR52Csv();
    // A table read from another file (the tests).
    explicit CServoR52Csv(const char* motorTableFile);

    // The motor rows up to the first unusable one; their count.
    int Read(std::vector<CReadBuf>& rows) const;
    // 1, or 0 when an axis's software version cannot be read (the elements
    // from that axis on stay empty).
    int BuildStandardTable(const CArray<framework::CAdjustInfo>& targets, const framework::CServoParamAry& before);
    void BuildCurrentTable(const CArray<framework::CAdjustInfo>& targets, const framework::CServoParamAry& before);
    // Writes VGN1 and the notch parameters of every selected element; 1 when
    // the last selected axis was written completely.
    int WriteStandardParameters() const;
    CString FindMotorName(int typeCode, int id, const char* defaultName) const;

    const CString& GetFileName() const { return m_strFile; }

    CElmArray m_Elements;

private:
    int Build(const CArray<framework::CAdjustInfo>& targets, const framework::CServoParamAry& before, bool standard);

    CString m_strFile;
};

}  // namespace speedgain
