// kvtif/sampling_items.h
#pragma once

// What the NC delivers in a sampling run, and the configuration the fetch
// reads back: the sampling item table that the drive operations fill when a
// signal is selected and that the decoder reads, the state of the last
// configuration, and the position tables of a measurement configuration.
namespace kvtif {

constexpr int kSamplingGroups = 46;        // plain serial axes 0..31, then one per measurement unit
constexpr int kSamplingSlots = 29;         // NC signal numbers 0..28
constexpr int kFirstUnitGroup = 32;        // group of measurement sampling unit u is 32 + u
constexpr int kMaxSelectedItems = 32;
constexpr int kMaxSamplingChannels = 32;
constexpr int kMaxConfigurationTargets = 6;
constexpr int kMeasurementPositions = 8;

// Width codes of an item: the bytes it takes in a sampled set.
constexpr int kWidthNone = 0;              // slot not selected
constexpr int kWidth1 = 2;
constexpr int kWidth2 = 4;
constexpr int kWidth4 = 8;
constexpr int kWidth8 = 16;

// How a channel is made from one or two selected items.
constexpr int kChannelSingle = 0;          // value of A
constexpr int kChannelSum = 1;             // A + B
constexpr int kChannelDifference = 2;      // A - B

struct SamplingItem {
    int group = 0;
    int signal = 0;
    int width = kWidthNone;
    int conversion = 0;
};

struct SamplingChannel {
    int combination = kChannelSingle;
    int a = 0;                             // indexes into the selected list
    int b = 0;
};

// Scale of a selected item in M-sequence sampling: value x ((1 << b) / d) x (1 << a).
struct ScalingTriple {
    int a = 0;
    int d = 0;
    int b = 0;
};

class SamplingItemTable {
public:
    SamplingItemTable();

    // Empties the selected and channel lists and resets every slot to
    // {group, signal, 0, 0}; a pending clear request is served by it.
    void clear();
    // The next selection starts from an empty table (program loads and the
    // layout read ask for this; the data of the run before stay readable
    // until then).
    static void request_clear();

    // Selects slot (group, signal) with its codes and returns its index in
    // the selected list. A slot already selected keeps its first codes and
    // its index. -1 for a group or signal out of range, a width code of 0,
    // or a full list.
    int select(int group, int signal, int width, int conversion);
    // Index of (group, signal) in the selected list, -1 when not selected.
    int index_of(int group, int signal) const;
    // Appends a channel over selected indexes; false when the list is full or
    // an index is not a selected item.
    bool add_channel(int combination, int a, int b = 0);

    int selected_count() const { return m_nSelected; }
    const SamplingItem& selected(int index) const;       // index < selected_count()
    const SamplingItem& slot(int group, int signal) const;
    int channel_count() const { return m_nChannels; }
    const SamplingChannel& channel(int index) const;     // index < channel_count()

    // Scaling triple of selected item k (the M-sequence channel set-up
    // writes them; a clear leaves them, each set-up writes its own).
    ScalingTriple& scaling(int index);                   // index < kMaxSelectedItems
    const ScalingTriple& scaling(int index) const;

private:
    SamplingItem m_aSlots[kSamplingGroups][kSamplingSlots];
    int m_aSelected[kMaxSelectedItems][2] = {};          // {group, signal}
    int m_nSelected = 0;
    SamplingChannel m_aChannels[kMaxSamplingChannels];
    int m_nChannels = 0;
    ScalingTriple m_aScaling[kMaxSelectedItems];
};

// The process-wide table.
SamplingItemTable& sampling_items();

// What the last configuration left for the status poll and the fetch. The
// sampling kind, the current sampling part system and its plain serial
// number, the sampling-started and wrong-mode flags and the status timer
// live in State (state.h) beside the program loading that shares them.
struct SamplingConfiguration {
    int pattern = 0;                                    // 0 to 7
    int targets[kMeasurementPositions] = {};            // copied target codes
    int target_count = 0;
    int pair_done = 0;                                  // one target carried the shared per-axis set-up
    int skip_latch = 0;                                 // pattern 7 skipped its second signal
    double period = 0.0;                                // reported sampling period, seconds
    int stored_elapsed = 0;                             // sampling timer kept for GetSmplingTimer
    int stored_remaining = 0;
};

SamplingConfiguration& sampling_configuration();
// Back to the state of a freshly loaded library (sampling kind 0 included).
void reset_sampling_configuration();

// The position tables of a measurement configuration, read by its fetch.
struct MeasurementPositionTable {
    int target[kMeasurementPositions] = {};             // target code of the position
    int shared[kMeasurementPositions] = {-1, -1, -1, -1, -1, -1, -1, -1};  // position whose value it takes
    int system_kind[kMeasurementPositions] = {};        // kind of the position's part system
    int extra_count = 0;                                // positions that take another's value
};

MeasurementPositionTable& measurement_positions();
void reset_measurement_positions();

}  // namespace kvtif
