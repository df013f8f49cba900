// sim/motion.h
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/export.h"

// The interpolator of one part system: it turns motion segments into the
// command position of each axis at every servo period. Acceleration follows
// the NC's parameters: after interpolation, each axis's command passes two
// moving-average filters (time constants 1 and 2 of the feed kind); before
// interpolation (G61.1), the path speed follows a trapezoid whose slope
// reaches the maximum speed in time constant 1, then one filter of time
// constant 2.
namespace sim {

constexpr int kTicksPerSecond = 4500;  // servo period 2/9 ms
constexpr double kTickSeconds = 1.0 / kTicksPerSecond;

struct AxisDynamics {
    double rapid = 10000;  // mm/min
    double clamp = 10000;  // cutting feed limit, mm/min
    int g0tL = 100, g0t1 = 0, g1tL = 100, g1t1 = 0;  // ms
};

struct SystemDynamics {
    double g1bF = 10000;  // before-interpolation cutting speed limit, mm/min
    int g1btL = 100;      // ms to reach it
    int sfiltG0 = 0, sfiltG1 = 0;  // ms
};

struct Segment {
    enum class Kind { line, arc, dwell, exact_stop };
    Kind kind = Kind::line;
    bool rapid = false;   // G00 (feed kind 0) or cutting feed
    bool before = false;  // before-interpolation acceleration (G61.1)
    double feed = 0;      // mm/min, cutting feed
    std::vector<double> target;  // absolute end point, one value per axis
    // Arcs: the two plane axes, the centre and the signed sweep (radians,
    // positive counter-clockwise from the first plane axis to the second).
    int a1 = 0, a2 = 1;
    double c1 = 0, c2 = 0, sweep = 0;
    long dwell_ticks = 0;
    // Tapping: the spindle follows this axis at `sync` degrees per mm.
    int sync_axis = -1;
    double sync = 0;
    int line = 0;  // program line the segment comes from
};

class NCSIM_API Interpolator {
public:
    void configure(std::vector<AxisDynamics> axes, SystemDynamics system);
    void set_position(const std::vector<double>& position);

    void push(Segment segment) { m_queue.push_back(std::move(segment)); }
    std::size_t queued() const { return m_queue.size() + (m_bActive ? 1 : 0); }
    bool queue_empty() const { return m_queue.empty(); }
    // Advances one servo period.
    void tick();
    // True when nothing is queued, no segment runs and every filter is settled.
    bool idle() const { return m_queue.empty() && !m_bActive && drained(); }
    // Stops at once where the command stands (emergency stop, reset).
    void abort();

    const std::vector<double>& command() const { return m_output; }  // mm
    double spindle_angle() const { return m_dSpindleAngle; }          // degrees
    void set_spindle_speed(double rpm) { m_dSpindleRpm = rpm; }       // free rotation
    double spindle_speed() const { return m_dSpindleRpm; }
    // The spindle's command angle taken over from where the spindle stands (follow-up).
    void set_spindle_angle(double degrees) { m_dSpindleAngle = degrees; }
    // Program line of the segment that runs (or ran last).
    int line() const { return m_seg.line; }
    // While tapping: the axis the spindle follows (-1 none) and degrees per mm.
    int sync_axis() const { return m_nSyncAxis; }
    double sync_ratio() const { return m_dSync; }

private:
    struct Filter {
        std::vector<std::int64_t> ring;
        std::size_t index = 0;
        std::int64_t sum = 0;
        void reset(int length, std::int64_t value);
        double push(std::int64_t value);
    };
    struct FilterSet {
        std::vector<int> n1, n2;
        bool operator==(const FilterSet&) const = default;
    };
    bool drained() const;
    bool start_next();
    FilterSet filters_for(const Segment& s) const;
    void apply_filters(const FilterSet& set);
    // Advances the active segment by up to `budget` seconds; returns the time left.
    double advance(double budget);
    void position_at(double s);

    std::vector<AxisDynamics> m_axes;
    SystemDynamics m_system;
    std::deque<Segment> m_queue;
    Segment m_seg;
    bool m_bActive = false;
    // Active segment's path profile.
    double m_dLength = 0, m_dSpeed = 0, m_dAccel = 0, m_dTime = 0, m_dTotal = 0;
    std::vector<double> m_start, m_unit;
    double m_dStartAngle = 0, m_dRadius = 0;
    long m_nDwellLeft = 0;

    std::vector<double> m_raw;     // interpolated, before the filters (mm)
    std::vector<double> m_output;  // after the filters (mm)
    std::vector<Filter> m_f1, m_f2;
    FilterSet m_filters;
    std::vector<long> m_still;  // per axis: periods its raw command has not moved
    std::vector<double> m_before, m_previous;  // working copies of one period
    double m_dSpindleAngle = 0, m_dSpindleRpm = 0;
    int m_nSyncAxis = -1;
    double m_dSync = 0;
};

}  // namespace sim
