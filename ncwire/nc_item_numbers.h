// ncwire/nc_item_numbers.h
#pragma once

// The NC data items by number: the index of an item in the item
// table (ncwire/nc_item_table.h), which turns it into the NC's address
// classes. One number names one NC value on every controller type; the
// library, the simulated NC and the tests name items only through these.
namespace nc_item {

// Layout of the NC.
constexpr int kAxesPerSystem = 0;        // axes of a part system (the group fields give PLC axes, spindles)
constexpr int kPartSystems = 1;
constexpr int kNcAxes = 2;
constexpr int kPlcAxes = 3;
constexpr int kCondition = 4;            // "RST", "EMG", "RDY", "AUT", ... or its code
constexpr int kMode = 5;                 // "MEM", "MDI", ... or its code (type 1: a bit set)
constexpr int kCompensationWords = 6;    // minor class = base + step x word
constexpr int kAmplifierType = 7;
constexpr int kEncoderType = 8;
constexpr int kMotorType = 9;
constexpr int kCurrentFactor = 10;       // low half: the drive's current factor F
constexpr int kModelText = 11;

// Sampling registers (major class 74 on type 0).
constexpr int kSamplingCommand = 12;     // 1 start, 9 stop, 0 initial
constexpr int kSamplingMultiplier = 13;  // period in units of 16/9 ms
constexpr int kValuesPerLine = 14;
constexpr int kSamplingReserved1 = 15;   // written 0 on type 0
constexpr int kSamplingReserved2 = 16;   // written 0 on type 0
constexpr int kMeasurementSelection = 17;  // 17 + q
constexpr int kSignalSelection = 18;       // 18 + i
constexpr int kSamplingReserved3 = 19;   // written 0 on type 0
constexpr int kSamplingBlocks = 20;      // blocks of 1024 values, minus one
constexpr int kSamplingCounter = 21;     // 2: record into a ring
constexpr int kSeriesEndKind = 22;
constexpr int kSamplingReserved4 = 23;   // written 0
constexpr int kSamplingReservedWords = 24;  // 24 + i, written 0
constexpr int kSamplingState = 32;       // 0 finished, 1-3 armed, 4 sampling, above an error
constexpr int kSamplingDuration = 33;    // ticks of 16/9 ms, 0 = until full
constexpr int kCycleStart = 34;          // := 0 starts every part system
constexpr int kRunRequest = 35;          // per part system
constexpr int kValuesHeld = 36;
constexpr int kRunState = 37;            // per part system: 1 at start, 2 at program end
constexpr int kSampledAxis = 38;         // axis + 1, 1 at quit
constexpr int kSamplingSetUp = 39;       // 0 before a configuration, or the M-sequence exponent + 1

// Parameters.
constexpr int kServoParameter = 40;      // minor class = base + parameter number
constexpr int kCompensationBlock = 41;
constexpr int kSystemOn = 42;
constexpr int kBaseAxisI = 43;
constexpr int kBaseAxisJ = 44;
constexpr int kBaseAxisK = 45;
constexpr int kInchSystem = 46;
constexpr int kG1BaseFeed = 47;
constexpr int kG1BaseTime = 48;
constexpr int kG1SoftFilter = 49;
constexpr int kG0SoftFilter = 50;
constexpr int kAxisName = 51;
constexpr int kIncrementalAxis = 52;
constexpr int kRotary = 53;
constexpr int kExcluded = 54;            // "0..." = counted
constexpr int kUnit = 55;                // the unit letter (position scale)
constexpr int kRapid = 56;
constexpr int kClamp = 57;
constexpr int kG0TimeLinear = 58;
constexpr int kG0TimeFirst = 59;
constexpr int kG1TimeLinear = 60;
constexpr int kG1TimeFirst = 61;
constexpr int kForwardGain = 62;
constexpr int kCompensation1 = 63;
constexpr int kCompensation2 = 64;
constexpr int kFeedForwardGainG0 = 65;
constexpr int kFeedForwardOff = 66;
constexpr int kSerialAxisName = 67;

// Drive interface, per axis.
constexpr int kInjectionSetting = 68;    // kind 0: 0x640000 | point + 1, 0x630000 | gain + 1
constexpr int kExcitationFlag = 69;
constexpr int kExcitationSwitch = 70;    // kind 0: 1 on, 0 off
constexpr int kExcitationMode = 71;      // kind 0: the excitation's mode word
constexpr int kDriveWord72 = 72;
constexpr int kDriveWord73 = 73;
constexpr int kDriveWord74 = 74;
constexpr int kDriveWord75 = 75;
constexpr int kDriveWord76 = 76;
constexpr int kDriveFactor = 77;         // kind 0: the current factor F
constexpr int kDriveWord78 = 78;
constexpr int kDriveWord79 = 79;
constexpr int kTransfer = 80;            // 1 configured, 0 released
constexpr int kDriveRequest = 81;        // 0x201 read, 0x281 write, or a mode word
constexpr int kDriveRegisterWord = 82;   // register << 16 | value
constexpr int kDriveRequestAux = 83;
constexpr int kDriveAnswer = 84;
constexpr int kDriveAnswerAux = 85;
constexpr int kDriveKind = 86;           // 0 or 2, type 0 only
constexpr int kCommandType = 87;
constexpr int kAbsoluteIncremental = 88;
constexpr int kInputUnit = 89;
constexpr int kSpindleAmplifierType = 90;
constexpr int kSpindles = 91;
constexpr int kSmoothingStart = 92;
constexpr int kFilterFrequency = 93;     // the adaptive filter's frequency
constexpr int kServoVersion = 94;
constexpr int kSpindleVersion = 95;
constexpr int kSpindleUnit = 96;
constexpr int kBasePeriodCode = 97;      // 6, 7 or 8
constexpr int kModelTextEx = 98;
constexpr int kTandemPartner = 99;       // partner serial + 1
constexpr int kAxisMask = 100;           // per part system
constexpr int kTandemWord = 101;         // 101 + k
constexpr int kTuningSwitch = 102;       // non-zero: tuning allowed
constexpr int kAux08 = 103;              // bit 0
constexpr int kDiameter = 104;
constexpr int kSeriesStartKind = 105;
constexpr int kCommonVariable = 106;
constexpr int kPlcDevice = 107;
constexpr int kSamplingWord108 = 108;
constexpr int kElapsedValues = 109;      // E
constexpr int kSeriesState = 110;        // per part system: 0 waiting, 1 trigger, 2 sampling, 3 ended
constexpr int kCapacityValues = 111;     // N
constexpr int kWraps = 112;              // R
constexpr int kFunctionSupport = 113;    // bit 0: tuning functions
constexpr int kSamplingWord114 = 114;    // 114 + q, written 0
constexpr int kSerialNumber = 115;
constexpr int kSamplingReserved5 = 116;  // written 0
constexpr int kSamplingReserved6 = 117;  // written 0
constexpr int kSamplingReserved7 = 118;  // written 0
constexpr int kModelVariant = 119;       // the "B" variant of one model
constexpr int kTuningRequest = 120;      // 0 before a run, 2 at quit
constexpr int kInchInput = 121;
constexpr int kCounterClockwise = 122;

constexpr int kItemCount = 123;

}  // namespace nc_item
