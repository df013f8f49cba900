// sim/sampler.h
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/export.h"
#include "sim/sampled_file.h"

// The NC's sampling unit: the sampling registers of major class 74, the
// recording of the selected signals at the configured period, the counters
// and the sampled-result file. It knows the axes only through the Source the
// NC hands it at each call.
//
// Ordinary sampling: 12 := 1 arms (item 32 = 1); the cycle start of the part
// system of the first selected axis starts recording (32 = 4); after item-33
// ticks of 16/9 ms, when (item 20 + 1) x 1024 values are held, or at 12 := 9,
// the file is written, item 36 holds the values and item 32 returns to 0.
// M-sequence sampling is chosen when M-sequence selection words were written
// after the arming; it samples every 2^(item 39 - 1) servo periods and stops
// when full. Its samples of currents and speeds are the drive's decimation
// filter: the mean over the n servo periods a sample stands for (the hold of
// one excitation bit), delivered at the end of those periods, so the fast
// transients within a hold do not alias into the band. Positions keep their
// instant values at that end (sim/README.md gives why). Time series: a write of item 105 (the start kind) arms it, item
// 22 is the end kind; item 110 goes 0 (waiting for sampling), 1 (waiting for
// the trigger), 2 (sampling), 3 (ended). Kind 0 is the operator's: 12 := 1
// starts, 12 := 9 ends. Kinds 1 (common variable) and 2 (device) stand for
// the run's start and end, as this NC has no common variables or devices of
// its own: the cycle start in the part system is the trigger (state 1 for
// that period), the program's end ends. Other kinds never fire. A full memory
// ends every time series that does not record into a ring; 12 := 0 and a new configuration
// (39 := 0, which also clears the selection words) drop the time series'
// triggers. Item 21 = 2 records into a ring
// (item 112 counts its wraps) instead of stopping when full.
// An emergency stop or reset while armed or sampling ends the recording
// without a file and leaves item 32 at kStateError.
namespace sim {

class NCSIM_API Sampler {
public:
    static constexpr int kStateIdle = 0, kStateArmed = 1, kStateSampling = 4, kStateError = 5;
    static constexpr int kPositions = 8;
    static constexpr std::size_t kMemoryValues = 0x140000;  // the NC's sampling memory, 8-byte values

    // What the NC tells the sampler about its axes, at the moment of a call.
    struct Source {
        sampled_file::AxisLookup axis;                              // by plain serial or 256 + spindle
        std::function<int(int id)> system_of;                       // 0-based part system, -1 none
        std::function<sampled_file::Channel(int id, int k)> channel;  // M-sequence channel k of a drive
    };

    explicit Sampler(int base_period_code = 7) : m_nBaseCode(base_period_code) {}

    // Writes of the sampling registers, by item number.
    void write(int item, long long value);
    // A selection word of position q: a measurement selection or a signal
    // selection (family nc_item::kMeasurementSelection or kSignalSelection).
    void select(int family, int q, std::uint32_t word);
    // The items the sampler answers (14, 32, 36, 109, 110, 111, 112).
    bool read(int item, long long& value) const;

    void cycle_start(int system);
    void program_end(int system);
    void abort();

    // The start of a servo period, before the drives act: a recording whose
    // start came since begins here.
    void begin(const Source& source);
    // The end of a servo period, after the axes moved: records when the
    // period is due. True when the file is ready (take it with take_file).
    bool tick(const Source& source);
    std::optional<std::string> take_file();

    bool active() const { return m_nState == kStateArmed || m_nState == kStateSampling; }
    bool msequence_running() const { return m_nState == kStateSampling && m_bMsequence; }
    // The axis an M-sequence recording excites (its first channel's); -1 none.
    int msequence_axis() const { return m_nMsequenceAxis; }
    // Whether a channel of the M-sequence recording names the axis: the
    // excited axis and, with a tandem pair, its partner.
    bool msequence_names(int id) const;
    // An M-sequence recording armed and waiting for its cycle start.
    bool msequence_armed() const { return m_nState == kStateArmed && m_bMsequenceWords && !m_bTimeSeries; }
    // The axis whose part system's cycle start starts the recording; -1 none.
    int starting_axis() const { return first_axis(); }

private:
    struct Slot {
        std::uint32_t word = 0;        // servo signal or kind-0 channel word
        std::uint32_t msequence = 0;   // M-sequence word (upper byte 0, 2 or 3)
        std::uint32_t measurement = 0; // item 17+q
        long long order18 = 0, order17 = 0;
    };
    void arm();
    // Acts on a cycle start seen since; a time-series trigger fires only at a period's start.
    void take_start(const Source& source, bool period_start);
    void start(const Source& source);
    void finish();
    void record(const Source& source);
    void record_ordinary(const Source& source);
    void record_msequence(const Source& source);
    void record_decimated(const Source& source);
    void push_line(const std::vector<std::int64_t>& values);
    // Adds this period's currents and speeds of the recorded axes to the means.
    void accumulate(const Source& source);
    // The axis as the M-sequence sample sees it: its means over the period
    // in place of the instant currents and speeds; null when it is unknown.
    const sampled_file::Axis* decimated(const Source& source, int id);
    int first_axis() const;
    long period_ticks() const;
    std::size_t capacity() const;

    int m_nBaseCode;
    std::array<Slot, kPositions> m_slots{};
    long long m_nOrder = 0;
    long long m_nMultiplier = 1, m_nPositions = 0, m_nBlocks = 0, m_nCounter = 0;
    long long m_nDuration = 0, m_nExponent = 0;
    long long m_nStartKind = 0, m_nEndKind = 0;
    std::optional<long long> m_nReported;  // item 14 after a file: values per line written

    int m_nState = kStateIdle;
    bool m_bMsequence = false, m_bMsequenceWords = false;
    bool m_bTimeSeries = false;
    int m_nSeriesState = 0;
    int m_nSystem = -1;            // the part system whose start starts the recording
    long long m_nTick = 0;         // servo periods since the recording started
    std::size_t m_nLineValues = 0; // values per line
    std::size_t m_nActivePositions = 0;  // positions of the recording's lines
    std::vector<std::int64_t> m_values;
    std::size_t m_nHeld = 0, m_nRecorded = 0, m_nWraps = 0, m_nRingStart = 0;
    std::vector<std::array<std::int16_t, 8>> m_lineSamples;  // M-sequence samples of the line being filled
    int m_nSample = 0;             // M-sequence samples taken
    // The decimation filter of the M-sequence recording, by axis: sums of
    // the signals it averages over the periods since the last sample.
    struct Mean {
        ServoSignals sum, mean;
        sampled_file::Axis view;
    };
    std::vector<std::pair<int, Mean>> m_means;
    long m_nMeanTicks = 0;
    bool m_bManualStart = false;   // time series: 12 := 1 asked for the start
    bool m_bTriggerDue = false;    // time series: the run's start trigger fires next period
    long long m_nCapacity = -1;    // item 111 as written; -1: from item 20
    int m_nPendingStart = -1;      // a part system whose cycle start the next tick sees
    std::vector<int> m_msequenceItems;                   // kind-0 M-sequence drive items
    int m_nMsequenceAxis = -1;
    std::optional<std::string> m_file;
};

}  // namespace sim
