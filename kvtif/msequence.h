// kvtif/msequence.h
#pragma once

// The M-sequence settings of each axis, kept for the life of the process
// and read by the drive operations (the channel set-up takes the gain) and
// by the sampled-data fetch (the sampling exponent gives the period).
namespace kvtif {

struct MsigAxisSettings {
    int points = 0;          // number of excitation points
    int gen_exponent = 0;    // generation-period exponent
    int smp_exponent = 0;    // sampling-period exponent
    int gain = 0;            // its sign and size choose the channel shift and sign
};

// The settings of (part system, axis); systems 0-8 and axes 0-7, anything
// else reaches a spare record that is never used.
MsigAxisSettings& msig_settings(int system, int axis);

}  // namespace kvtif
