// sim/sampled_file.h
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/export.h"
#include "sim/servo_axis.h"

// The sampled-result file "M01:\LOG\NCSAMP.CSV" and how the NC turns the
// signals it records into the values of its lines.
//
// The file: no header; every line holds the same number of signed decimal
// integers separated by commas and ends in LF; the file ends after an LF.
// Item 14 reads back the number of values per line actually written, item 36
// lines x that number.
//
// Ordinary and measurement sampling: one line per sampling period. Position q
// (0 to item 14 - 1, as configured) records what its selection word says:
// item 18+q (servo signals) or item 17+q (measurement signals), whichever was
// written last; the low 16 bits of an item-18 word are the plain serial
// number + 1 (+ 256 for a spindle). A position nobody selected records 0.
//
//   kind 2 drive, one 64-bit value per position:
//     0x400 drive word, content by the axis's item-81 mode word:
//       0x1501: speed feedback (code 3) in bits 32-63, current feedback
//               (code 2) in bits 16-31, current command (code 1) in bits 0-15;
//       0x1503: speed command (code 4), 32 bits;
//       0x1504 (also 5380): position command (code 7), 64 bits;
//       4970:   current feedback (% as it stands, code 0) in bits 48-63,
//               current command (%, code 0) in bits 32-47, speed command
//               x 100 (code 8) in bits 0-31;
//     0x100 position feedback (code 7, 64 bits); 0x101 droop (code 7);
//     0x103 current feedback (% as it stands, code 0): a signed 16-bit
//     value, sign-extended; 0x104 speed feedback (code 8), 32 bits;
//   item-17 words: (serial+1) x 256 + t on an NC axis, (spindle+1) x 65536 + t
//     on a spindle: t 64-69 control inputs 1-6, 72-77 control outputs 1-6;
//     t 0 / 1 the spindle's position feedback / command (code 9).
//   kind 0 drive: the value is a 32-bit raw x written as rotr8(x) (a 16-bit
//     one as ((x >> 8) & 0xFF) | ((x & 0xFF) << 24)), one value per drive
//     item, each drive item of an axis at most once in a line:
//       drive word 0x1501 (and 4970): items 1, 2 (current feedback and
//         command, 16 bits); 5, 1, 2 when the next position is left empty (a
//         speed and current pair sharing the word); 1, 2, 5 at the last
//         position (a pair configured as one value);
//       0x1503: item 6 (speed command, code 3); 0x1504: items 10, 8;
//       0x100: item 8; 0x101: item 10; 0x103, 0x104 and item-17 words: none.
//     Item 5 is the speed feedback in code 5, items 8 and 10 the position
//     feedback and droop in code 7.
//
// M-sequence sampling, kind 2 drive: a line covers eight sampling periods;
// item-18 word 0x200/0x201 + serial + 1 is the drive's channel A, samples 0-3
// / 4-7, 0x300/0x301 channel B; positions 4-7 the same for a tandem slave.
// A value packs four 16-bit samples, sample 0 in bits 0-15. A sample is the
// channel's source in its M-sequence code, shifted right by the channel's
// shift h and multiplied by its sign (registers 0x2010 + 8k ...).
// M-sequence sampling, kind 0 drive: one line per sampling period, the drive
// items named by the channel words (0x100 + code) << 16 + serial + 1 the NC
// saw last, each encoded as in ordinary sampling.
namespace sim::sampled_file {

constexpr const char* kPath = "M01:\\LOG\\NCSAMP.CSV";

// Bases of the selection words (upper 16 bits of an item-18 word).
constexpr std::uint32_t kDriveWord = 0x400, kPositionFeedback = 0x100, kDroop = 0x101, kCurrentFeedback = 0x103,
                        kSpeedFeedback = 0x104;
// Item-81 mode words (the measurement set-up writes 0x1504 as 5380).
constexpr int kModeCurrentSpeed = 0x1501, kModeSpeedCommand = 0x1503, kModePositionCommand = 0x1504,
              kModeMeasurement = 4970;

// The data an axis's values are converted with, as the NC reports them.
struct Conversion {
    double factor = 2048;     // current factor F (item 10, item 77)
    double vfb = 1;           // V_F_B_GAIN
    double tv = 2.0 / 9000;   // 2^DRV_TV x BASE_T / 1000 [s]
    double vdm = 100000;      // V_D_M_RES, speed pulses per motor turn
    double pit = kDefaultPitch;  // PIT, mm per screw turn
    double pc1 = 1, pc2 = 1;  // PC1, PC2
    double rng1 = 100;        // RNG1
    int rng1ex = 0;           // RNG1ex
    double scale = 2e6;       // S of the axis's unit letter (U on a spindle)
};

// The scale of a unit letter (item 55 or 96).
NCSIM_API double unit_scale(char letter);

// The raw value that converts back to `value` under a conversion code, in
// the units the library delivers: 1, 2 current [%]; 3 feed [m/s]; 4 motor
// speed [r/min]; 5 feed [m/s] or droop [m]; 6 and 7 position [m]; 8
// hundredths; 9, 12 position x U; others the value itself. The NC's one
// encoder of sampled values.
NCSIM_API std::int64_t raw(int code, double value, const Conversion& c);

// NC signal numbers as KVTIF names them: 1 current feedback, 2 current
// command, 3 current deviation, 5 speed feedback, 6 speed command, 7 speed
// deviation, 8 position feedback, 9 position command, 10 droop.
// The signal in the units of the code, from the axis's signals.
NCSIM_API double physical(int signal, int code, const ServoSignals& s, const Conversion& c);

// An axis as the line encoder sees it.
struct Axis {
    const ServoSignals* signals = nullptr;
    Conversion conversion;
    int drive_kind = 2;
    int mode = 0;  // item 81
};
// The axis of a selection word's low 16 bits - 1 (a plain serial number, or
// 256 + spindle index); null when there is none.
using AxisLookup = std::function<const Axis*(int id)>;

// One position of an ordinary or measurement line.
struct Selection {
    std::uint32_t word = 0;         // item 18+q
    std::uint32_t measurement = 0;  // item 17+q
    bool use_measurement = false;   // item 17+q was written after item 18+q
};

// The values of one line for the positions configured.
NCSIM_API std::vector<std::int64_t> ordinary_line(const std::vector<Selection>& positions, const AxisLookup& axes);

// The value a kind-0 drive reports for a raw value of 2 or 4 bytes.
NCSIM_API std::int64_t kind0_value(std::int64_t raw, int bytes);

// The kind-0 drive items for an axis's M-sequence channel words, in order.
NCSIM_API std::vector<int> kind0_channel_items(const std::vector<int>& channel_codes);
// One kind-0 line: the raw values of those items.
NCSIM_API std::vector<std::int64_t> kind0_items_line(const std::vector<int>& items, const Axis& axis);

// An M-sequence channel of a kind-2 drive (registers 0x2010 + 8k ...).
struct Channel {
    int source = 0;
    int shift = 0;
    int mask = 0xFFFF;
    int sign = 1;
};
// One 16-bit sample of a channel.
NCSIM_API std::int16_t msequence_sample(const Channel& channel, const Axis& axis);
// The value of an M-sequence position: four samples, sample 0 in bits 0-15.
NCSIM_API std::int64_t pack_samples(const std::int16_t* four);

// A line of the file.
NCSIM_API void append_line(std::string& file, const std::vector<std::int64_t>& values);

}  // namespace sim::sampled_file
