// plugin_libs/measurement/samp_item_info.h
#pragma once
#include "platform/containers.h"

class CArchive;

namespace measure {

// Sampling data codes of the measurement channels, as the NC interface
// library understands them.
enum SamplingDataCode : int {
    kDataCurrentFeedback = 0,
    kDataCurrentCommand = 1,
    kDataSpeedFeedback = 16,
    kDataSpeedCommand = 17,
    kDataPositionFeedback = 32,
    kDataPositionCommand = 33,
    kDataPositionDroop = 34,
    kDataSpindlePositionFeedback = 48,
    kDataSpindlePositionCommand = 49,
    kDataControlInputFirst = 64,   // control inputs 1 to 6: 64 to 69
    kDataControlOutputFirst = 72,  // control outputs 1 to 6: 72 to 77
    kDataNone = 255,
};

// Unit conversion numbers of a channel's data (also the host's axis unit ids).
enum UnitConversion : int {
    kUnitNone = 0,
    kUnitSpeedMmPerMin = 1,
    kUnitSpeedInchPerMin = 2,
    kUnitSpeedRevPerMin = 3,
    kUnitSpeedDegPerMin = 4,
    kUnitPositionMetric = 5,
    kUnitPositionInch = 6,
    kUnitPositionRotary = 7,
    kUnitDroopMetric = 8,
    kUnitDroopInch = 9,
    kUnitCurrent = 10,
    kUnitDroopRotary = 14,
};

// One measured channel: switched on or off, the serial axis it samples, the
// data it samples and its channel number (0 to 7 for CH1 to CH8).
class CSampItemInfo {
public:
    CSampItemInfo() = default;
    CSampItemInfo(int check, int axis, int dataType, int channel)
        : m_iCheck(check), m_iAxis(axis), m_iDataType(dataType), m_iChannel(channel) {}
    CSampItemInfo(const CSampItemInfo&) = default;
    CSampItemInfo& operator=(const CSampItemInfo&) = default;
    virtual ~CSampItemInfo();

    bool operator==(const CSampItemInfo&) const = default;

    int m_iCheck = 0;
    int m_iAxis = 0;
    int m_iDataType = kDataNone;
    int m_iChannel = 0;
};

// The channel items of a measurement, in channel order. Stored as the count
// followed by each element's four words.
class CSampItemInfoAry : public CArray<CSampItemInfo> {
public:
    void Serialize(CArchive& ar);
};

}  // namespace measure
