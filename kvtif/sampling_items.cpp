// kvtif/sampling_items.cpp
#include "kvtif/sampling_items.h"

#include "kvtif/state.h"

namespace kvtif {

// Keeps the signals chosen for a sampling run, the channels built from them, and the process-wide
// configuration and position records. select() fills a slot and appends its address to the
// selected list; add_channel() refers to items by their index in that list, so items have to be
// selected before their channels are added. A requested clear waits in State until the next
// select() or clear().
SamplingItemTable::SamplingItemTable() { clear(); }

void SamplingItemTable::clear() {
    for (int g = 0; g < kSamplingGroups; ++g)
        for (int s = 0; s < kSamplingSlots; ++s) m_aSlots[g][s] = SamplingItem{g, s, kWidthNone, 0};
    m_nSelected = 0;
    m_nChannels = 0;
    // A direct clear uses up a pending request too; otherwise the next select() would empty the
    // table again.
    state().selection_clear_requested = 0;
}

void SamplingItemTable::request_clear() { state().selection_clear_requested = 1; }

int SamplingItemTable::select(int group, int signal, int width, int conversion) {
    // Comes before the checks, so even a selection that is then refused has emptied the table.
    if (state().selection_clear_requested) clear();
    if (group < 0 || group >= kSamplingGroups || signal < 0 || signal >= kSamplingSlots) return -1;
    if (width == kWidthNone) return -1;
    // Looked up before the full-list check, so a known signal still gets its index when 32 items
    // are selected.
    if (const int known = index_of(group, signal); known >= 0) return known;
    if (m_nSelected >= kMaxSelectedItems) return -1;
    m_aSlots[group][signal] = SamplingItem{group, signal, width, conversion};
    m_aSelected[m_nSelected][0] = group;
    m_aSelected[m_nSelected][1] = signal;
    return m_nSelected++;
}

int SamplingItemTable::index_of(int group, int signal) const {
    for (int i = 0; i < m_nSelected; ++i)
        if (m_aSelected[i][0] == group && m_aSelected[i][1] == signal) return i;
    return -1;
}

bool SamplingItemTable::add_channel(int combination, int a, int b) {
    if (m_nChannels >= kMaxSamplingChannels) return false;
    if (a < 0 || a >= m_nSelected) return false;
    if (combination != kChannelSingle && (b < 0 || b >= m_nSelected)) return false;
    m_aChannels[m_nChannels++] = SamplingChannel{combination, a, combination == kChannelSingle ? 0 : b};
    return true;
}

const SamplingItem& SamplingItemTable::selected(int index) const {
    return m_aSlots[m_aSelected[index][0]][m_aSelected[index][1]];
}

const SamplingItem& SamplingItemTable::slot(int group, int signal) const { return m_aSlots[group][signal]; }

const SamplingChannel& SamplingItemTable::channel(int index) const { return m_aChannels[index]; }

ScalingTriple& SamplingItemTable::scaling(int index) { return m_aScaling[index]; }

const ScalingTriple& SamplingItemTable::scaling(int index) const { return m_aScaling[index]; }

SamplingItemTable& sampling_items() {
    static SamplingItemTable table;
    return table;
}

SamplingConfiguration& sampling_configuration() {
    static SamplingConfiguration configuration;
    return configuration;
}

void reset_sampling_configuration() {
    sampling_configuration() = SamplingConfiguration{};
    // The kind lives in State, so assigning a fresh configuration does not reach it.
    state().sampling_kind = 0;
}

MeasurementPositionTable& measurement_positions() {
    static MeasurementPositionTable positions;
    return positions;
}

void reset_measurement_positions() { measurement_positions() = MeasurementPositionTable{}; }

}  // namespace kvtif
