// plugins/roundness/circle_extraction.h
#pragma once

class CMatrix;

namespace roundness {

// Result of the extraction when the sampled track holds no complete circle.
constexpr int kNoCompleteCircle = 0x70001;
// How far, in radians, a sample must lie from the first (or last) sample, by
// its angle about the track's rough centre, to begin (or end) the circle: 135
// degrees, past the approach and leave segments.
constexpr double kCircleLimitAngle = 2.356194490192345;

// The first sample, stepping from `from` forwards or backwards through the
// positions (one row per sample, columns x and y about a centre), whose angle
// differs from that of sample `from` by more than `threshold`; -1 when none does.
int FindCircleLimit(const CMatrix& positions, int from, double threshold, bool backwards);

// Finds the one complete circle in the sampled track (raw row 0 time, rows 1
// and 2 the horizontal and vertical positions) and gives it as one row per
// sample (time, horizontal, vertical, the positions about its centre) with
// its radius, the mean of the half-spans of both axes. 0, or
// kNoCompleteCircle when the track between its two limits does not sweep a
// whole turn.
int ExtractCircle(const CMatrix& raw, CMatrix& circle, double& radius);

}  // namespace roundness
