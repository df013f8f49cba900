// sim/sampler.cpp
#include "sim/sampler.h"

#include "ncwire/nc_item_numbers.h"

#include <algorithm>

namespace sim {
namespace {

// Runs one recording at a time as a state machine: armed, sampling, then idle with a file ready,
// or an error after abort(). write() and select() configure it, and take_start(), reached from
// begin() and from the end of tick(), turns a noted start into start(). tick() counts servo
// periods and on the due ones sends a line through record() and push_line() into m_values, which
// finish() turns into text. A time series adds m_nSeriesState: 0 set up, 1 waiting for its
// trigger, 2 recording, 3 ended.
constexpr long kTicksPerUnit = 8;  // servo periods in one 16/9 ms unit of item 33
// Time-series trigger kinds (items 105, 22): by the operator, by a common
// variable, by a device; the last two stand for the run's start and end.
constexpr int kManual = 0, kVariable = 1, kDevice = 2;
bool run_trigger(long long kind) { return kind == kVariable || kind == kDevice; }
constexpr long long kRing = 2;     // item 21: record into a ring

// A zero word gives -1, which stands for no axis.
int axis_id(std::uint32_t word) { return static_cast<int>(word & 0xFFFF) - 1; }
// Looks at the top byte only: base 0x400 gives 4 and base 0x100 gives 1, both ordinary, while
// 0x200 and 0x300 give 2 and 3. Zero counts as ordinary, so select() can use it to clear a
// position's servo word.
bool is_msequence_word(std::uint32_t word) {
    const std::uint32_t top = word >> 24;
    return word != 0 && (top == 0 || top == 2 || top == 3);
}

}  // namespace

void Sampler::write(int item, long long value) {
    switch (item) {
    case nc_item::kSamplingCommand:
        if (value == 1) {
            if (m_bTimeSeries && m_nSeriesState <= 2) {
                // During a time series this is the operator's start: with a
                // manual start it starts the recording, with a run's or a
                // device's trigger the series now waits for that trigger.
                if (m_nSeriesState <= 1 && m_nStartKind == kManual) {
                    m_bManualStart = true;
                } else if (m_nSeriesState == 0 && run_trigger(m_nStartKind)) {
                    m_nSeriesState = 1;
                }
            } else {
                // Reached without a time series or after one has ended (state 3): the command then
                // arms an ordinary recording.
                m_bTimeSeries = false;
                arm();
            }
        } else if (value == 9) {
            // Stopping a recording that is only armed still delivers a file, an empty one, with 0
            // values per line reported.
            if (m_nState == kStateArmed || m_nState == kStateSampling) finish();
        } else if (value == 0) {
            // The initial command clears an armed recording and a time series' triggers.
            if (m_nState != kStateSampling) {
                m_nState = kStateIdle;
                m_bTimeSeries = false;
                m_nSeriesState = 0;
            }
        }
        break;
    case nc_item::kSamplingMultiplier: m_nMultiplier = value; break;
    case nc_item::kValuesPerLine:
        m_nPositions = value;
        // The configured number reads back from here on, until the next finish() reports the
        // number really written.
        m_nReported.reset();
        break;
    case nc_item::kSamplingBlocks:
        // The count is taken as unsigned 32 bits, so -1 becomes 4294967295 blocks and capacity()
        // cuts it to the memory size. Setting m_nCapacity to -1 drops a capacity written directly
        // and lets the blocks count again.
        m_nBlocks = static_cast<long long>(static_cast<std::uint32_t>(value));
        m_nCapacity = -1;
        break;
    case nc_item::kSamplingCounter:
        if (m_nState == kStateSampling && value != m_nCounter) {
            // A new counter word restarts the count of the recording.
            m_values.clear();
            m_nHeld = m_nRecorded = m_nWraps = m_nRingStart = 0;
        }
        m_nCounter = value;
        break;
    case nc_item::kSeriesEndKind: m_nEndKind = value; break;
    case nc_item::kSamplingDuration: m_nDuration = value; break;
    case nc_item::kSamplingSetUp:
        m_nExponent = value;
        if (value == 0) {
            // A new configuration starts from no selection, outside any time series.
            for (Slot& s : m_slots) s = Slot{};
            if (m_nState != kStateSampling) {
                m_bTimeSeries = false;
                m_nSeriesState = 0;
            }
        }
        break;
    // What the NC reports takes a written value as it stands: tools and tests
    // put the NC into a state this way.
    case nc_item::kSamplingState: m_nState = static_cast<int>(value); break;
    // The counters are unsigned, so a negative value is raised to 0 before the cast.
    case nc_item::kValuesHeld: m_nHeld = static_cast<std::size_t>(std::max(0LL, value)); break;
    case nc_item::kElapsedValues: m_nRecorded = static_cast<std::size_t>(std::max(0LL, value)); break;
    case nc_item::kSeriesState: m_nSeriesState = static_cast<int>(value); break;
    case nc_item::kCapacityValues: m_nCapacity = std::max(0LL, value); break;
    case nc_item::kWraps: m_nWraps = static_cast<std::size_t>(std::max(0LL, value)); break;
    case nc_item::kSeriesStartKind:
        m_nStartKind = value;
        // Writing the start kind is what turns a recording into a time series. It also arms, which
        // discards the values held so far, even those of a running recording.
        m_bTimeSeries = true;
        m_nSeriesState = 0;
        arm();
        break;
    default: break;
    }
}

// The running m_nOrder stamps let record_ordinary() see which of a position's two words came last.
// An M-sequence word goes into its own field and leaves the servo word in place, because start()
// still needs that word for a kind-0 drive. Positions out of range are ignored.
void Sampler::select(int family, int q, std::uint32_t word) {
    if (q < 0 || q >= kPositions) return;
    Slot& s = m_slots[static_cast<std::size_t>(q)];
    if (family == nc_item::kMeasurementSelection) {
        s.measurement = word;
        s.order17 = ++m_nOrder;
        return;
    }
    if (is_msequence_word(word)) {
        s.msequence = word;
        m_bMsequenceWords = true;
        return;
    }
    s.word = word;
    s.order18 = ++m_nOrder;
}

// Returns false and leaves the value untouched for an item the sampler does not report.
bool Sampler::read(int item, long long& value) const {
    switch (item) {
    case nc_item::kValuesPerLine: value = m_nReported ? *m_nReported : m_nPositions; return true;
    case nc_item::kSamplingState: value = m_nState; return true;
    case nc_item::kValuesHeld: value = static_cast<long long>(m_nHeld); return true;
    case nc_item::kElapsedValues: value = static_cast<long long>(m_nRecorded); return true;
    case nc_item::kSeriesState: value = m_nSeriesState; return true;
    case nc_item::kCapacityValues: value = static_cast<long long>(capacity()); return true;
    case nc_item::kWraps: value = static_cast<long long>(m_nWraps); return true;
    default: return false;
    }
}

// Clears the data and the pending triggers but keeps the selections and settings. The M-sequence
// flag is cleared too, so an M-sequence word must be selected after arming, and before the start,
// for the recording to become an M-sequence one. A finished file not yet taken stays available.
void Sampler::arm() {
    m_nState = kStateArmed;
    m_bMsequenceWords = false;
    m_bManualStart = false;
    m_bTriggerDue = false;
    m_nPendingStart = -1;
    m_values.clear();
    m_nHeld = m_nRecorded = m_nWraps = m_nRingStart = 0;
    m_nLineValues = 0;
    m_nReported.reset();
}

void Sampler::cycle_start(int system) {
    // Only notes the part system; take_start() decides later whether it counts. A second cycle
    // start before then replaces the first.
    if (m_nState == kStateArmed) m_nPendingStart = system;
}

// Ends only a time series whose end kind is a run trigger, and only for the system noted at the
// last accepted cycle start; a negative m_nSystem matches any system.
void Sampler::program_end(int system) {
    if (m_bTimeSeries && m_nState == kStateSampling && run_trigger(m_nEndKind) && (m_nSystem < 0 || m_nSystem == system)) {
        finish();
    }
}

// Unlike finish(), this drops the values and creates no file, and it has no effect unless a
// recording is armed or running.
void Sampler::abort() {
    if (m_nState != kStateArmed && m_nState != kStateSampling) return;
    m_nState = kStateError;
    m_values.clear();
    m_nHeld = 0;
    if (m_bTimeSeries) m_nSeriesState = 3;
}

bool Sampler::msequence_names(int id) const {
    for (const Slot& s : m_slots) {
        if (s.msequence != 0 && axis_id(s.msequence) == id) return true;
    }
    return false;
}

// The lowest position with a selection decides. A spindle's measurement word gives -1, so
// take_start() then accepts a cycle start from any system.
int Sampler::first_axis() const {
    for (const Slot& s : m_slots) {
        if (m_bMsequenceWords && s.msequence) return axis_id(s.msequence);
        if (s.word) return axis_id(s.word);
        if (s.measurement) return s.measurement < 0x10000 ? static_cast<int>(s.measurement >> 8) - 1 : -1;
    }
    return -1;
}

long Sampler::period_ticks() const {
    // An M-sequence period is a power of two: exponent 4 gives 2^3 = 8 servo periods. The clamp
    // keeps the shift in range when the exponent is 0 or very large.
    if (m_bMsequence) return 1L << std::clamp<long long>(m_nExponent - 1, 0, 16);
    const long base = m_nBaseCode == 6 ? 4 : (m_nBaseCode == 8 ? 16 : 8);
    // Base code 6 with multiplier 3 gives 4 x 3 = 12 servo periods. The lower clamp matters
    // because tick() divides by this result.
    return base * static_cast<long>(std::clamp<long long>(m_nMultiplier, 1, 255));
}

// A capacity written directly wins. Otherwise the stored count is one less than the blocks used: 0
// gives 1024 values and 3 gives 4096, up to kMemoryValues.
std::size_t Sampler::capacity() const {
    if (m_nCapacity >= 0) return static_cast<std::size_t>(m_nCapacity);
    const auto blocks = static_cast<std::size_t>(m_nBlocks) + 1;
    return std::min(blocks * 1024, kMemoryValues);
}

void Sampler::begin(const Source& source) { take_start(source, true); }

// An ordinary recording starts as soon as its cycle start is seen. A run-triggered series only
// sets m_bTriggerDue here, and the next call from begin() starts it.
void Sampler::take_start(const Source& source, bool period_start) {
    if (m_nState != kStateArmed) return;
    if (m_bTimeSeries && period_start) {
        // A run trigger seen in the last period fires now; the operator's start at once.
        if (m_bManualStart || m_bTriggerDue) {
            m_bTriggerDue = false;
            start(source);
            return;
        }
    }
    if (m_nPendingStart < 0) return;
    const int system = m_nPendingStart;
    // The noted start is used up even if the system check below rejects it, so it cannot fire
    // later.
    m_nPendingStart = -1;
    const int id = first_axis();
    const int wanted = id >= 0 && source.system_of ? source.system_of(id) : -1;
    // When no axis is selected or its system is unknown, wanted is negative and any system's start
    // counts.
    if (wanted >= 0 && wanted != system) return;
    m_nSystem = system;
    if (!m_bTimeSeries) {
        start(source);
    } else if (run_trigger(m_nStartKind) && m_nSeriesState <= 1) {
        m_nSeriesState = 1;
        m_bTriggerDue = true;
    }
}

// With a period of 8, ordinary sampling records in the 1st, 9th and 17th servo period, M-sequence
// sampling in the 8th, 16th and 24th. Returns true for as long as a finished file waits to be
// taken.
bool Sampler::tick(const Source& source) {
    if (m_nState == kStateSampling) {
        if (m_bMsequence) {
            // An M-sequence sample covers the n periods from the one the
            // recording starts in; it is delivered at the last of them.
            accumulate(source);
            if (++m_nTick % period_ticks() == 0) record(source);
        } else if (m_nTick++ % period_ticks() == 0) {
            // The first sample is taken in the period the recording starts.
            record(source);
        }
        // The state is checked again because record() may just have filled the memory and
        // finished. A duration of 10 ends the recording after 80 servo periods; M-sequence
        // recordings and time series ignore it.
        if (m_nState == kStateSampling && !m_bMsequence && !m_bTimeSeries && m_nDuration > 0 &&
            m_nTick >= m_nDuration * kTicksPerUnit) {
            finish();
        }
    }
    // A start seen late in this period records from the next one.
    take_start(source, false);
    return m_file.has_value();
}

std::optional<std::string> Sampler::take_file() {
    auto file = std::move(m_file);
    // A moved-from optional still holds a value, so without the reset tick() would go on reporting
    // a file.
    m_file.reset();
    return file;
}

void Sampler::start(const Source& source) {
    m_bManualStart = false;
    m_bMsequence = m_bMsequenceWords;
    m_nState = kStateSampling;
    m_nTick = 0;
    // The line's layout holds for the whole recording.
    m_nActivePositions = static_cast<std::size_t>(std::clamp<long long>(m_nPositions, 0, kPositions));
    m_lineSamples.assign(m_nActivePositions, {});
    m_nSample = 0;
    if (m_bTimeSeries) m_nSeriesState = 2;
    m_msequenceItems.clear();
    m_nMsequenceAxis = -1;
    m_means.clear();
    m_nMeanTicks = 0;
    if (!m_bMsequence) return;
    // Position 0 names the master axis, whose drive kind decides the line format in
    // record_decimated().
    m_nMsequenceAxis = axis_id(m_slots[0].msequence);
    // Adds an axis to the averaging list only once, though several positions may name it. The list
    // must be complete here, as accumulate() only sums the axes in it.
    auto average = [this](int id) {
        for (const auto& [known, mean] : m_means) {
            if (known == id) return;
        }
        m_means.emplace_back(id, Mean{});
    };
    average(m_nMsequenceAxis);
    for (const Slot& s : m_slots) {
        if (s.msequence != 0) average(axis_id(s.msequence));
    }
    const sampled_file::Axis* a = source.axis ? source.axis(m_nMsequenceAxis) : nullptr;
    if (a && a->drive_kind == 0) {
        // A kind-0 drive records the items its channel words named before
        // the excitation start replaced them.
        std::vector<int> codes;
        for (const Slot& s : m_slots) {
            const std::uint32_t base = s.word >> 16;
            if (base >= 0x100 && base <= 0x1FF && axis_id(s.word) == m_nMsequenceAxis) {
                codes.push_back(static_cast<int>(base - 0x100));
            }
        }
        // Items follow the order of the positions: servo words with bases 0x103, 0x104 and 0x103
        // give items 1, 5 and 2.
        m_msequenceItems = sampled_file::kind0_channel_items(codes);
    }
}

void Sampler::record(const Source& source) {
    if (m_bMsequence) {
        record_msequence(source);
    } else {
        record_ordinary(source);
    }
}

void Sampler::record_ordinary(const Source& source) {
    const std::size_t count = m_nActivePositions;
    std::vector<sampled_file::Selection> positions(count);
    for (std::size_t q = 0; q < count; ++q) {
        const Slot& s = m_slots[q];
        positions[q].word = s.word;
        positions[q].measurement = s.measurement;
        // A measurement word of 0 never wins, even if written last; the servo word then applies.
        positions[q].use_measurement = s.measurement != 0 && s.order17 > s.order18;
    }
    push_line(sampled_file::ordinary_line(positions, source.axis));
}

// Only currents and speeds are summed. Positions, droop and control words are not averaged;
// decimated() takes them from the current period.
void Sampler::accumulate(const Source& source) {
    for (auto& [id, mean] : m_means) {
        const sampled_file::Axis* a = source.axis ? source.axis(id) : nullptr;
        if (!a || !a->signals) continue;
        mean.sum.current_command += a->signals->current_command;
        mean.sum.current_feedback += a->signals->current_feedback;
        mean.sum.speed_command += a->signals->speed_command;
        mean.sum.speed_feedback += a->signals->speed_feedback;
    }
    ++m_nMeanTicks;
}

// Returns a copy of the axis whose signals point to the averages: currents of 10, 20, 30 and 40
// over four periods give 25. The copy lives in m_means, so the pointer holds only until start()
// clears that list, and a later call for the same axis overwrites it. An axis outside the list
// comes back unaveraged.
const sampled_file::Axis* Sampler::decimated(const Source& source, int id) {
    const sampled_file::Axis* a = source.axis ? source.axis(id) : nullptr;
    if (!a || !a->signals || m_nMeanTicks == 0) return a;
    for (auto& [known, mean] : m_means) {
        if (known != id) continue;
        const double n = static_cast<double>(m_nMeanTicks);
        mean.mean = *a->signals;
        mean.mean.current_command = mean.sum.current_command / n;
        mean.mean.current_feedback = mean.sum.current_feedback / n;
        mean.mean.speed_command = mean.sum.speed_command / n;
        mean.mean.speed_feedback = mean.sum.speed_feedback / n;
        mean.view = *a;
        mean.view.signals = &mean.mean;
        return &mean.view;
    }
    return a;
}

// The sums are cleared here, after record_decimated(), because that method returns early on
// several paths and the next sample must start from zero on all of them.
void Sampler::record_msequence(const Source& source) {
    record_decimated(source);
    for (auto& [id, mean] : m_means) mean.sum = ServoSignals{};
    m_nMeanTicks = 0;
}

void Sampler::record_decimated(const Source& source) {
    const sampled_file::Axis* master = decimated(source, m_nMsequenceAxis);
    if (master && master->drive_kind == 0) {
        push_line(sampled_file::kind0_items_line(m_msequenceItems, *master));
        return;
    }
    // A kind-2 drive packs eight samples of each channel into two values.
    const std::size_t count = m_nActivePositions;
    if (m_lineSamples.size() != count) m_lineSamples.assign(count, {});
    const int j = m_nSample % 8;
    for (std::size_t q = 0; q < count; ++q) {
        const std::uint32_t w = m_slots[q].msequence;
        // The top byte 2 means channel 0 and 3 means channel 1. An empty position gives -2 and
        // records 0.
        const int channel = static_cast<int>(w >> 24) - 2;
        const sampled_file::Axis* a = w ? decimated(source, axis_id(w)) : nullptr;
        m_lineSamples[q][static_cast<std::size_t>(j)] =
            a && channel >= 0 && channel <= 1 && source.channel
                ? sampled_file::msequence_sample(source.channel(axis_id(w), channel), *a)
                : 0;
    }
    // A line is pushed only once eight samples are complete, so a recording that ends after 20
    // samples has two lines and the last four samples are not written.
    if (++m_nSample % 8 != 0) return;
    std::vector<std::int64_t> values(count);
    for (std::size_t q = 0; q < count; ++q) {
        // Bit 16 of the word picks the half: base 0x200 packs samples 0-3, base 0x201 samples 4-7.
        const std::size_t half = (m_slots[q].msequence >> 16) & 1;
        values[q] = sampled_file::pack_samples(&m_lineSamples[q][half * 4]);
    }
    push_line(values);
}

// Stores whole lines only: a capacity of 1024 with 3 values per line holds 341 lines, or 1023
// values. Empty lines are ignored, and the first line stored fixes the length finish() uses to
// split the memory.
void Sampler::push_line(const std::vector<std::int64_t>& values) {
    const std::size_t n = values.size();
    if (n == 0) return;
    if (m_nLineValues == 0) m_nLineValues = n;
    const std::size_t lines = capacity() / n;
    // Not even one line fits, so the recording ends with an empty file.
    if (lines == 0) {
        finish();
        return;
    }
    const bool ring = m_nCounter == kRing && !m_bMsequence;
    if (m_nHeld / n < lines) {
        m_values.insert(m_values.end(), values.begin(), values.end());
        m_nHeld += n;
        m_nRecorded += n;
    } else {
        // The ring is full, so the oldest line is overwritten and the start moves on to the next
        // oldest. m_nHeld stays as it is.
        std::copy(values.begin(), values.end(), m_values.begin() + static_cast<std::ptrdiff_t>(m_nRingStart * n));
        m_nRingStart = (m_nRingStart + 1) % lines;
        m_nRecorded += n;
    }
    if (m_nHeld / n < lines) return;
    if (!ring) {
        finish();
        return;
    }
    // The first fill counts as a pass too. With 341 lines of 3 values, the elapsed count returns
    // to 0 after 1023 values and the wrap count goes up by one.
    if (m_nRecorded >= lines * n) {
        // One more pass over the ring.
        m_nRecorded = 0;
        ++m_nWraps;
    }
}

// Writes the held lines oldest first and goes idle. With no line stored the text is empty, but
// m_file is still set, so the end is reported all the same.
void Sampler::finish() {
    std::string text;
    const std::size_t n = m_nLineValues;
    if (n > 0) {
        const std::size_t lines = m_nHeld / n;
        text.reserve(m_nHeld * 12);
        std::vector<std::int64_t> line(n);
        for (std::size_t k = 0; k < lines; ++k) {
            // Unrolls the ring: with 4 lines and a start of 1 the order is 1, 2, 3, 0. Before any
            // overwrite the start is 0 and the order is as stored.
            const std::size_t at = ((k + m_nRingStart) % lines) * n;
            std::copy(m_values.begin() + static_cast<std::ptrdiff_t>(at),
                      m_values.begin() + static_cast<std::ptrdiff_t>(at + n), line.begin());
            sampled_file::append_line(text, line);
        }
    }
    m_file = std::move(text);
    // From now on the values-per-line item reads the length really written, which may differ from
    // the number of positions configured.
    m_nReported = static_cast<long long>(n);
    m_nState = kStateIdle;
    if (m_bTimeSeries) m_nSeriesState = 3;
}

}  // namespace sim
