// plugin_libs/test_program_model/sampling_time.cpp
#include "plugin_libs/test_program_model/sampling_time.h"

#include "platform/number_text.h"
#include "plugin_libs/test_program_model/program_catalogue.h"

namespace pathwriter {

namespace {

// Estimates how long sampling has to run from the texts of a program page. The time of one move is
// stroke over speed; the kind then decides how many moves and dwells are counted, and the margin
// is applied to those sums. Circle kinds use the path length of the circle instead.
constexpr double kMargin = 1.2;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLongest = 10000.0;
constexpr double kDefaultSpeed = 1000.0;  // mm/min, in place of a speed of 0

}  // namespace

SamplingTimes EstimateSamplingTimes(const SamplingTimeInput& in) {
    using platform::numtext::atof;
    const int kind = in.nTuningKind;
    const bool rapid = kind == kKindPositionRapid || kind == kKindTimeConstantRapid;
    double speed = rapid ? static_cast<double>(in.nG0MaxSpeed) : atof(in.strFeed.view());
    // A feed of "0", the default of a new set, would otherwise divide by zero below.
    if (speed == 0.0) speed = kDefaultSpeed;
    // Speeds are per minute, hence the 60: 100 mm at 3000 mm/min takes 2 s. With a dwell of 0.5 s,
    // a cutting kind gets (2 + 0.5) * 2 * 1.2 = 6 s for dTime1 and 2 * 4 * 1.2 = 9.6 s for dTime2.
    const double move = atof(in.strStroke.view()) / speed * 60.0;
    const bool dwellAlways = rapid || kind == kKindFeedForward || kind == kKindInertiaRatio;
    const double dwell = dwellAlways || in.nDwellEnabled ? atof(in.strDwell.view()) : 0.0;

    SamplingTimes t;
    switch (kind) {
        case kKindPositionRapid:
        case kKindTimeConstantRapid:
            t.dTime1 = (move + dwell) * 2 * kMargin;
            break;
        case kKindPositionCutting:
        case kKindTimeConstantCutting:
            t.dTime1 = (move + dwell) * 2 * kMargin;
            t.dTime2 = move * 4 * kMargin;
            break;
        case kKindLostMotion:
            t.dTime1 = (move + dwell) * kMargin;
            break;
        case kKindFeedForward:
        case kKindInertiaRatio:
            t.dTime1 = (move + dwell) * kMargin;
            t.dTime2 = move * kMargin;
            break;
        default:
            // Two full turns.
            if (IsCircleKind(kind)) t.dTime1 = 2 * kTwoPi * atof(in.strRadius.view()) / (speed / 60.0);
            break;
    }
    if (t.dTime1 > kLongest) {
        t.dTime1 = t.dTime2 = kLongest;
    } else if (t.dTime1 < 0.0) {
        t.dTime1 = t.dTime2 = 0.0;
    }
    return t;
}

CString FormatSamplingTime(double seconds) {
    CString text;
    text.Format("%4.2f", seconds);
    return text;
}

}  // namespace pathwriter
