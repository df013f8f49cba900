// sim/motion.cpp
#include "sim/motion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {
namespace {

constexpr double kNm = 1e6;  // filters work in whole nanometres, so a settled filter is exact
constexpr double kInf = std::numeric_limits<double>::infinity();

// Rounds to the nearest nanometre: 1.2345678 mm becomes 1234568.
std::int64_t to_nm(double mm) { return static_cast<std::int64_t>(std::llround(mm * kNm)); }
// There are 4.5 ticks in a millisecond, so 100 ms gives 450. The result is at least 1, and a
// filter of length 1 passes its input straight through.
int ms_to_ticks(int ms) { return ms <= 0 ? 1 : std::max(1, static_cast<int>(std::lround(ms * kTicksPerSecond / 1000.0))); }

}  // namespace

// Fills the whole window with `value`, so the output stands there at once instead of ramping up
// from zero.
void Interpolator::Filter::reset(int length, std::int64_t value) {
    ring.assign(static_cast<std::size_t>(std::max(1, length)), value);
    index = 0;
    sum = value * static_cast<std::int64_t>(ring.size());
}

// Keeps a running sum, so the cost does not depend on the length, and whole numbers keep it free
// of drift. A window of four zeros that is fed 4 repeatedly gives 1, 2, 3, 4.
double Interpolator::Filter::push(std::int64_t value) {
    sum += value - ring[index];
    ring[index] = value;
    index = (index + 1) % ring.size();
    return static_cast<double>(sum) / static_cast<double>(ring.size());
}

// Sizes the per-axis vectors, puts each axis at 0 and drops queued segments, so it must come
// before set_position() and push().
void Interpolator::configure(std::vector<AxisDynamics> axes, SystemDynamics system) {
    m_axes = std::move(axes);
    m_system = system;
    const std::size_t n = m_axes.size();
    m_raw.assign(n, 0.0);
    m_output.assign(n, 0.0);
    m_f1.assign(n, Filter{});
    m_f2.assign(n, Filter{});
    m_filters = FilterSet{std::vector<int>(n, 1), std::vector<int>(n, 1)};
    apply_filters(m_filters);
    m_queue.clear();
    m_bActive = false;
}

// The command jumps to the new position without smoothing, because the filters are refilled with
// it. Axes beyond the end of `position` stay where they were.
void Interpolator::set_position(const std::vector<double>& position) {
    for (std::size_t i = 0; i < m_raw.size() && i < position.size(); ++i) {
        m_raw[i] = position[i];
    }
    apply_filters(m_filters);
}

// Refilling makes the output step to the raw position, so during motion this may run only once
// drained() holds. The still counters start above the threshold of drained(), so fresh filters
// count as settled.
void Interpolator::apply_filters(const FilterSet& set) {
    m_filters = set;
    m_still.assign(m_raw.size(), 0);
    for (std::size_t i = 0; i < m_raw.size(); ++i) {
        const std::int64_t v = to_nm(m_raw[i]);
        m_f1[i].reset(set.n1[i], v);
        m_f2[i].reset(set.n2[i], v);
        m_output[i] = static_cast<double>(v) / kNm;
        m_still[i] = set.n1[i] + set.n2[i];
    }
}

// A moving average of n periods has settled n - 1 periods after its input stopped.
bool Interpolator::drained() const {
    // The two filters are in series, so their settling times add up: lengths 450 and 45 need 449 +
    // 44 = 493 still periods.
    for (std::size_t i = 0; i < m_still.size(); ++i) {
        if (m_still[i] < m_filters.n1[i] + m_filters.n2[i] - 2) return false;
    }
    return true;
}

void Interpolator::abort() {
    m_queue.clear();
    m_bActive = false;
    // Must come before apply_filters(), which refills from the raw position; otherwise the command
    // would jump ahead by the distance still inside the filters.
    m_raw = m_output;
    m_nSyncAxis = -1;
    apply_filters(m_filters);
}

// Before interpolation the path profile replaces the first filter, which keeps length 1, and all
// axes share one second filter. Otherwise each axis gets its own two lengths.
Interpolator::FilterSet Interpolator::filters_for(const Segment& s) const {
    FilterSet set{std::vector<int>(m_axes.size(), 1), std::vector<int>(m_axes.size(), 1)};
    for (std::size_t i = 0; i < m_axes.size(); ++i) {
        const AxisDynamics& a = m_axes[i];
        if (s.before) {
            set.n2[i] = ms_to_ticks(s.rapid ? m_system.sfiltG0 : m_system.sfiltG1);
        } else {
            set.n1[i] = ms_to_ticks(s.rapid ? a.g0tL : a.g1tL);
            set.n2[i] = ms_to_ticks(s.rapid ? a.g0t1 : a.g1t1);
        }
    }
    return set;
}

// False means that the queue is empty or that the next move must wait for the filters; tick() then
// ends the period's interpolation.
bool Interpolator::start_next() {
    if (m_queue.empty()) return false;
    const Segment& next = m_queue.front();
    const bool moves = next.kind == Segment::Kind::line || next.kind == Segment::Kind::arc;
    if (moves) {
        const FilterSet set = filters_for(next);
        // With equal filters the next move starts without waiting, so the end of one move and the
        // start of the next blend in the filters.
        if (!(set == m_filters)) {
            if (!drained()) return false;  // wait until the old filters have settled
            apply_filters(set);
        }
    }
    // `next` refers to the queue's front element, which is moved from here and then removed, so
    // only m_seg may be used from here on.
    m_seg = std::move(m_queue.front());
    m_queue.pop_front();
    m_bActive = true;
    m_dTime = 0;
    const std::size_t n = m_raw.size();
    if (m_seg.kind == Segment::Kind::dwell) {
        m_nDwellLeft = m_seg.dwell_ticks;
        return true;
    }
    if (m_seg.kind == Segment::Kind::exact_stop) return true;

    // Only a move changes what the spindle follows; the filters' tail after a
    // tapping stroke still drives it through the exact stop that follows.
    m_nSyncAxis = m_seg.sync_axis;
    m_dSync = m_seg.sync;
    m_start = m_raw;
    m_unit.assign(n, 0.0);
    if (m_seg.kind == Segment::Kind::line) {
        double sq = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = m_seg.target[i] - m_raw[i];
            m_unit[i] = d;
            sq += d * d;
        }
        m_dLength = std::sqrt(sq);
        for (double& u : m_unit) u = m_dLength > 0 ? u / m_dLength : 0;
    } else {
        // The radius and start angle come from where the axes stand, not from the segment.
        const double d1 = m_raw[m_seg.a1] - m_seg.c1, d2 = m_raw[m_seg.a2] - m_seg.c2;
        m_dRadius = std::hypot(d1, d2);
        m_dStartAngle = std::atan2(d2, d1);
        m_dLength = m_dRadius * std::fabs(m_seg.sweep);
        m_unit[m_seg.a1] = m_unit[m_seg.a2] = 1.0;  // both plane axes take part in the limits
    }
    // Path speed: the feed, or the rapid rate, limited so that no axis exceeds its own limit.
    double v = m_seg.rapid ? kInf : m_seg.feed / 60.0;
    double a = kInf;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = std::fabs(m_unit[i]);
        if (u <= 0) continue;
        const AxisDynamics& ax = m_axes[i];
        const double vmax = (m_seg.rapid ? ax.rapid : (m_seg.before ? m_system.g1bF : ax.clamp)) / 60.0;
        // An axis moves at u times the path speed. For a line of 3 by 4 mm, u is 0.6 and 0.8, so
        // with 100 mm/s allowed on both axes the second one limits the path to 125 mm/s.
        v = std::min(v, vmax / u);
        // Otherwise `a` stays infinite, which stands for constant path speed with the filters
        // doing the acceleration.
        if (m_seg.before) {
            const double tl = (m_seg.rapid ? ax.g0tL : m_system.g1btL) / 1000.0;
            if (tl > 0) a = std::min(a, vmax / tl / u);
        }
    }
    // A zero feed or a move without distance leaves no usable speed; 1 mm/min keeps the division
    // by it defined.
    if (!(v > 0) || !std::isfinite(v)) v = 1.0 / 60.0;
    m_dSpeed = v;
    m_dAccel = a;
    if (std::isfinite(a)) {
        // Speeding up and braking take v * v / a of path. At 100 mm/s and 1000 mm/s² that is 10
        // mm, so a 2.5 mm move peaks at 50 mm/s and takes 0.1 s.
        if (m_dLength < v * v / a) m_dSpeed = std::sqrt(a * m_dLength);
        m_dTotal = m_dLength / m_dSpeed + m_dSpeed / a;
    } else {
        m_dTotal = m_dLength / m_dSpeed;
    }
    return true;
}

void Interpolator::position_at(double s) {
    const std::size_t n = m_raw.size();
    if (m_seg.kind == Segment::Kind::line) {
        // Computed from the start point each time, so rounding does not add up over the periods.
        for (std::size_t i = 0; i < n; ++i) m_raw[i] = m_start[i] + m_unit[i] * s;
        return;
    }
    const double sign = m_seg.sweep < 0 ? -1.0 : 1.0;
    const double theta = m_dStartAngle + sign * (m_dRadius > 0 ? s / m_dRadius : 0);
    m_raw[m_seg.a1] = m_seg.c1 + m_dRadius * std::cos(theta);
    m_raw[m_seg.a2] = m_seg.c2 + m_dRadius * std::sin(theta);
}

// A result above zero is time the next segment can still use in the same period.
double Interpolator::advance(double budget) {
    if (m_seg.kind == Segment::Kind::exact_stop) {
        // Stays active until the filters have settled, then passes the budget on unspent.
        if (!drained()) return 0;
        m_bActive = false;
        return budget;
    }
    if (m_seg.kind == Segment::Kind::dwell) {
        if (m_nDwellLeft <= 0) {
            m_bActive = false;
            return budget;
        }
        --m_nDwellLeft;
        if (m_nDwellLeft <= 0) m_bActive = false;
        return 0;
    }
    const double t = m_dTime + budget;
    if (t >= m_dTotal) {
        // Takes the programmed end point itself, so rounding in the profile does not carry over
        // into the next segment.
        m_raw = m_seg.target;
        m_bActive = false;
        return t - m_dTotal;
    }
    m_dTime = t;
    double s;
    if (std::isfinite(m_dAccel)) {
        // For 20 mm at 100 mm/s and 1000 mm/s², ta is 0.1 s and the total 0.3 s: 15 mm at 0.2 s,
        // and 18.75 mm at 0.25 s, where braking is measured back from the end.
        const double ta = m_dSpeed / m_dAccel;
        if (t < ta) {
            s = 0.5 * m_dAccel * t * t;
        } else if (t < m_dTotal - ta) {
            s = 0.5 * m_dSpeed * ta + m_dSpeed * (t - ta);
        } else {
            const double r = m_dTotal - t;
            s = m_dLength - 0.5 * m_dAccel * r * r;
        }
    } else {
        s = m_dSpeed * t;
    }
    position_at(std::min(s, m_dLength));
    return 0;
}

void Interpolator::tick() {
    m_before = m_raw;  // reuses its storage: no allocation per period
    const std::vector<double>& before = m_before;
    double budget = kTickSeconds;
    // Several short segments can finish within one period. A segment still active after advance()
    // has used up the time or is waiting.
    while (budget > 0) {
        if (!m_bActive && !start_next()) break;
        budget = advance(budget);
        if (m_bActive) break;
    }
    m_previous = m_output;
    const std::vector<double>& previous = m_previous;
    for (std::size_t i = 0; i < m_raw.size(); ++i) {
        const std::int64_t v = to_nm(m_raw[i]);
        // Compared in nanometres, as the filters see it, so a smaller change counts as standing
        // still.
        m_still[i] = v != to_nm(before[i]) ? 0 : m_still[i] + 1;
        const double f1 = m_f1[i].push(v);
        m_output[i] = m_f2[i].push(static_cast<std::int64_t>(std::llround(f1))) / kNm;
    }
    if (m_nSyncAxis >= 0 && static_cast<std::size_t>(m_nSyncAxis) < m_output.size()) {
        // Uses the filtered position, so the spindle lags exactly as the axis does and the two
        // stay in step.
        m_dSpindleAngle += (m_output[m_nSyncAxis] - previous[m_nSyncAxis]) * m_dSync;
    } else {
        // At 600 rpm this adds 0.8 degrees per period. The angle keeps growing and is not wrapped
        // at 360.
        m_dSpindleAngle += m_dSpindleRpm / 60.0 * 360.0 * kTickSeconds;
    }
}

}  // namespace sim
