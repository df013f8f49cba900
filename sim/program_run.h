// sim/program_run.h
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "sim/gcode.h"
#include "sim/motion.h"

// The NC's block interpreter for one part system: keeps the modal state
// (motion, plane, absolute or incremental, feed, acceleration mode, spindle
// speed) and turns each block into motion segments for the interpolator.
namespace sim {

struct AxisLimits {
    double minus = -1e9;  // soft limits, mm
    double plus = 1e9;
};

class ProgramExecutor {
public:
    enum class Status { more, end, alarm };
    struct Step {
        std::vector<Segment> segments;
        std::optional<double> spindle_rpm;  // a new free-running spindle speed
        std::string alarm;
    };

    void configure(std::vector<std::string> axis_names, std::vector<AxisLimits> limits,
                   double input_unit);
    // The axes that follow another axis's command (a tandem pair's slave),
    // in the order of the names: a block that commands one is refused, as
    // the NC moves such an axis only with its master.
    void set_followers(std::vector<bool> followers) { m_followers = std::move(followers); }
    void start(Program program, const std::vector<double>& position);
    // A lathe's canned cycles take R as the distance from the initial point,
    // whatever G90/G91 say; a machining centre's take it as G90/G91 say.
    void set_lathe(bool lathe) { m_bLathe = lathe; }
    // Interprets the next block.
    Status next(Step& step);
    int line() const { return m_nLine; }
    double spindle_command() const { return m_dSpindle; }

private:
    struct Modal {
        int motion = 0;        // 0, 1, 2, 3
        int plane = 17;        // 17, 18, 19
        bool absolute = true;  // G90
        bool before = false;   // G61.1
        double feed = 0;       // mm/min
        double spindle = 0;    // r/min
        int spindle_dir = 0;   // M03 +1, M04 -1, M05 0
    };
    int axis_of(char letter, bool& incremental) const;
    double length(const Word& w) const { return w.point ? w.value : w.value * m_dUnit; }
    double seconds(const Word& w) const { return w.point ? w.value : w.value / 1000.0; }
    bool plane_axes(int& a1, int& a2, char& c1, char& c2) const;
    bool check_limits(const std::vector<double>& target, std::string& alarm) const;
    bool add_line(Step& step, const std::vector<double>& target, bool rapid, bool stop_after);
    bool add_arc(Step& step, const Block& block, const std::vector<double>& target, bool cw);
    // The axis a tapping cycle taps along: on a lathe the cycle's own (G88 and
    // G88.1 X, the others Z), on a machining centre the one normal to the
    // plane. -1 when the machine has no such axis.
    int tapping_axis(double cycle) const;
    // `cycle` the cycle's G code, `cycle_dir` +1 when it turns the spindle
    // forward into the hole, -1 in reverse.
    bool add_tapping(Step& step, const Block& block, double cycle, int cycle_dir);
    bool add_reference_return(Step& step, const Block& block);
    // False with the alarm when the block names an axis that follows another.
    bool commands_no_follower(Step& step, const Block& block) const;

    std::vector<std::string> m_names;
    std::vector<AxisLimits> m_limits;
    std::vector<bool> m_followers;
    double m_dUnit = 0.001;
    Program m_program;
    std::size_t m_nNext = 0;
    int m_nLine = 0;
    Modal m_modal;
    std::vector<double> m_pos;  // programmed position at the end of the queued segments
    double m_dSpindle = 0;
    bool m_bLathe = false;
};

}  // namespace sim
