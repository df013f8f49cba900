// kvtif/sampling_conversions.h
#pragma once

// The per-axis constants that turn raw sampled values into physical ones,
// read from servo parameters and axis information when the link is set up.
namespace kvtif {

struct SamplingConversion {
    int factor = 0;          // F, the drive's current factor
    int pc1 = 0, pc2 = 0, pit = 0, rng2 = 0, rng1 = 0, ssf4 = 0, rng1ex = 0, rng2ex = 0;
    int vfb = 0;             // V_F_B_GAIN
    int vdm = 0;             // V_D_M_RES
    double tv = 0.0;         // 2^DRV_TV x BASE_T / 1000
    double scale = 0.0;      // S, the axis unit scale
};

// The record of a plain serial number 0-31; a spare zero record otherwise.
const SamplingConversion& sampling_conversion(int serial);
// The unit scale U of a measurement sampling unit 0-6; 0 otherwise.
double unit_scale(int unit);

}  // namespace kvtif

// Start-up (set-up of the link): every present axis's record, then the unit
// scales. 0 or -1.
int ReadSamplingConversions();
int SmpConvertReadPara(int serial);
int ReadUnitScale(int unit);
// A raw value of group g (plain serial number, or 32 + unit) turned into a
// physical value by its conversion code.
double ConvertSampledValue(int group, int code, double raw);
