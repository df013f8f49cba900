// sim/program_run.cpp
#include "sim/program_run.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "sim/alarm_text.h"

namespace sim {
namespace {

// Turns a parsed NC program into segments, one block for each call of next(). configure() gives
// the axes and their limits, start() loads a program and its starting position, and next() then
// updates the modal state from the block before handing its axis words to the builder for a line,
// an arc, a tapping cycle or a reference return. The builders append to the Step and leave m_pos
// at the commanded end, where the next block begins. A builder that fails puts its reason in
// step.alarm and returns false, which next() turns into Status::alarm.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// %g drops trailing zeros, so the alarm reads G5 for 5.0 and G61.2 for 61.2.
std::string format_g(double g) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "G%g", g);
    return buffer;
}

// A code such as 84.1 has no exact binary form, so it is compared with a small tolerance.
bool is_code(double g, double code) { return std::fabs(g - code) < 1e-9; }

bool is_tapping(double g) {
    for (double t : {74.0, 84.0, 88.0, 84.1, 88.1}) {
        if (is_code(g, t)) return true;
    }
    return false;
}

// A lathe's G88 and G88.1 tap into the side of the work, along X.
bool is_side_tapping(double g) { return is_code(g, 88.0) || is_code(g, 88.1); }

// Sets the kind alone: this marker has no target, feed or axis of its own.
Segment exact_stop() {
    Segment s;
    s.kind = Segment::Kind::exact_stop;
    return s;
}

}  // namespace

void ProgramExecutor::configure(std::vector<std::string> axis_names, std::vector<AxisLimits> limits,
                                double input_unit) {
    m_names = std::move(axis_names);
    m_limits = std::move(limits);
    // check_limits() indexes the limits by axis, so there must be one for each name. Axes beyond
    // the given list get a default AxisLimits.
    m_limits.resize(m_names.size());
    m_dUnit = input_unit;
}

// Clears the modal state, so no feed, plane or mode carries over from the program before.
// configure() must come first, because the position is sized by the axis names; missing
// coordinates become 0.
void ProgramExecutor::start(Program program, const std::vector<double>& position) {
    m_program = std::move(program);
    m_nNext = 0;
    m_nLine = 0;
    m_modal = Modal{};
    m_pos = position;
    m_pos.resize(m_names.size(), 0.0);
    m_dSpindle = 0;
}

// Compares the first character of the names, so with axes X1 and X2 the letter X means X1. Returns
// -1 when no axis fits.
int ProgramExecutor::axis_of(char letter, bool& incremental) const {
    incremental = false;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (!m_names[i].empty() && m_names[i][0] == letter) return static_cast<int>(i);
    }
    // U, V and W move X, Y and Z incrementally when no axis carries those names.
    const char* inc = "UVW";
    const char* abs = "XYZ";
    for (int k = 0; k < 3; ++k) {
        if (letter == inc[k]) {
            bool ignored;
            // Recurses one level at most, since X, Y and Z are not in the incremental set. With
            // axes X and Z, W gives Z's index and sets incremental, while V gives -1.
            const int i = axis_of(abs[k], ignored);
            if (i >= 0) incremental = true;
            return i;
        }
    }
    return -1;
}

// The order of the axes fixes the sense of rotation: in G18 Z comes first, so counter-clockwise
// runs from +Z towards +X. c1 and c2 are the centre words in the same order. Any plane but 18 and
// 19 is taken as XY.
bool ProgramExecutor::plane_axes(int& a1, int& a2, char& c1, char& c2) const {
    bool inc;
    switch (m_modal.plane) {
    case 18: a1 = axis_of('Z', inc); a2 = axis_of('X', inc); c1 = 'K'; c2 = 'I'; break;
    case 19: a1 = axis_of('Y', inc); a2 = axis_of('Z', inc); c1 = 'J'; c2 = 'K'; break;
    default: a1 = axis_of('X', inc); a2 = axis_of('Y', inc); c1 = 'I'; c2 = 'J'; break;
    }
    return a1 >= 0 && a2 >= 0;
}

bool ProgramExecutor::check_limits(const std::vector<double>& target, std::string& alarm) const {
    for (std::size_t i = 0; i < target.size(); ++i) {
        // The slack of 1e-9 keeps rounding from raising an alarm for a target exactly on its
        // limit.
        if (target[i] < m_limits[i].minus - 1e-9 || target[i] > m_limits[i].plus + 1e-9) {
            alarm = as_text(u8"ｿﾌﾄﾘﾐｯﾄ ") + m_names[i] + (target[i] < m_limits[i].minus ? "-" : "+");
            return false;
        }
    }
    return true;
}

bool ProgramExecutor::add_line(Step& step, const std::vector<double>& target, bool rapid, bool stop_after) {
    // Checked before anything is added, so a refused line leaves both the segments and m_pos as
    // they were.
    if (!check_limits(target, step.alarm)) return false;
    if (rapid) step.segments.push_back(exact_stop());
    Segment s;
    s.kind = Segment::Kind::line;
    s.rapid = rapid;
    s.before = m_modal.before;
    s.feed = m_modal.feed;
    s.target = target;
    step.segments.push_back(std::move(s));
    if (stop_after) step.segments.push_back(exact_stop());
    m_pos = target;
    return true;
}

// Finds the centre, checks that the end lies on the circle, and works out a signed sweep in
// radians, positive for counter-clockwise. The segment is added and m_pos moved only after the
// last check, so a refused arc leaves both unchanged.
bool ProgramExecutor::add_arc(Step& step, const Block& block, const std::vector<double>& target, bool cw) {
    int a1, a2;
    char w1, w2;
    if (!plane_axes(a1, a2, w1, w2)) {
        step.alarm = as_text(u8"平面の軸がありません");
        return false;
    }
    for (std::size_t i = 0; i < target.size(); ++i) {
        // There are no helical arcs: an axis outside the plane may be named but must stay where it
        // is.
        if (static_cast<int>(i) != a1 && static_cast<int>(i) != a2 && std::fabs(target[i] - m_pos[i]) > 1e-12) {
            step.alarm = as_text(u8"円弧に平面外の軸があります");
            return false;
        }
    }
    if (m_modal.feed <= 0) {
        step.alarm = as_text(u8"送り速度の指令がありません");
        return false;
    }
    const double s1 = m_pos[a1], s2 = m_pos[a2], e1 = target[a1], e2 = target[a2];
    double c1, c2;
    const Word* wr = block.find('R');
    const Word* wc1 = block.find(w1);
    const Word* wc2 = block.find(w2);
    // When start and end coincide, a radius fits endlessly many circles, so a full circle needs a
    // centre word and R alone is refused.
    const bool full = std::hypot(e1 - s1, e2 - s2) < 1e-9;
    if (wc1 || wc2) {
        // Centre words are offsets from the start point even in absolute mode, and a missing one
        // counts as 0. They win over R when the block has both.
        c1 = s1 + (wc1 ? length(*wc1) : 0.0);
        c2 = s2 + (wc2 ? length(*wc2) : 0.0);
    } else if (wr && !full) {
        const double r = length(*wr);
        const double d1 = e1 - s1, d2 = e2 - s2, chord = std::hypot(d1, d2);
        // The square of the distance from the chord's middle to the centre. R5 with a chord of 8
        // gives 25 - 16 = 9; a chord of 12 gives 25 - 36 = -11, and no such circle exists.
        double h2 = r * r - chord * chord / 4.0;
        if (h2 < -1e-6 * r * r) {
            step.alarm = as_text(u8"円弧の半径が小さすぎます");
            return false;
        }
        // Rounding on a half turn can leave h2 just below zero and still pass the check, so it is
        // clamped before the root.
        const double h = std::sqrt(std::max(0.0, h2));
        // Counter-clockwise arcs of at most half a turn have their centre on the left.
        const double side = (cw ? -1.0 : 1.0) * (r < 0 ? -1.0 : 1.0);
        // From (0, 0) to (8, 0) with R5 counter-clockwise, h is 3 and side is 1, so the centre is
        // (4, 3). Clockwise or a negative R alone gives (4, -3). The chord can't be zero here,
        // because a full circle does not reach this branch.
        c1 = s1 + d1 / 2 - side * h * d2 / chord;
        c2 = s2 + d2 / 2 + side * h * d1 / chord;
    } else {
        step.alarm = as_text(u8"円弧の中心がありません");
        return false;
    }
    const double r = std::hypot(s1 - c1, s2 - c2);
    // Programmed coordinates are rounded, so the end may miss the circle by 0.005, or by a
    // millionth of the radius once that is more, above a radius of 5000.
    if (r <= 0 || std::fabs(std::hypot(e1 - c1, e2 - c2) - r) > std::max(0.005, 1e-6 * r)) {
        step.alarm = as_text(u8"円弧の終点が円上にありません");
        return false;
    }
    double sweep;
    if (full) {
        double turns = 1;
        // P gives the number of turns of a full circle, 1 if absent. It must be whole and at least
        // 1: P3 makes a sweep of three turns, P2.5 an alarm.
        if (const Word* p = block.find('P')) turns = p->value;
        if (turns < 1 || turns != std::floor(turns)) {
            step.alarm = as_text(u8"周回数が不正です");
            return false;
        }
        sweep = (cw ? -kTwoPi : kTwoPi) * turns;
    } else {
        sweep = std::atan2(e2 - c2, e1 - c1) - std::atan2(s2 - c2, s1 - c1);
        // Brings the angle to the commanded sense. From 0 to 90 degrees the difference is +90,
        // which counter-clockwise keeps; clockwise takes off a turn and gets -270.
        if (cw) {
            while (sweep >= 0) sweep -= kTwoPi;
        } else {
            while (sweep <= 0) sweep += kTwoPi;
        }
    }
    // The arc's extreme points, for the soft limits.
    std::vector<double> probe = m_pos;
    const double t0 = std::atan2(s2 - c2, s1 - c1);
    for (int q = 0; q < 4; ++q) {
        const double angle = q * std::numbers::pi / 2;
        double d = angle - t0;
        if (sweep < 0) d = -d;
        while (d < 0) d += kTwoPi;
        if (d <= std::fabs(sweep)) {
            // Only the plane's two axes change in the probe; the others keep the start value,
            // which was found above to match the target's.
            probe[a1] = c1 + r * std::cos(angle);
            probe[a2] = c2 + r * std::sin(angle);
            if (!check_limits(probe, step.alarm)) return false;
        }
    }
    if (!check_limits(target, step.alarm)) return false;
    Segment s;
    s.kind = Segment::Kind::arc;
    s.before = m_modal.before;
    s.feed = m_modal.feed;
    s.target = target;
    s.a1 = a1;
    s.a2 = a2;
    s.c1 = c1;
    s.c2 = c2;
    s.sweep = sweep;
    step.segments.push_back(std::move(s));
    m_pos = target;
    return true;
}

// On a lathe the cycle decides the axis and the plane does not matter. Otherwise it is the axis
// perpendicular to the plane. A result of -1 ends in an alarm in add_tapping().
int ProgramExecutor::tapping_axis(double cycle) const {
    bool inc;
    if (m_bLathe) return axis_of(is_side_tapping(cycle) ? 'X' : 'Z', inc);
    switch (m_modal.plane) {
    case 18: return axis_of('Y', inc);
    case 19: return axis_of('X', inc);
    default: return axis_of('Z', inc);
    }
}

bool ProgramExecutor::add_tapping(Step& step, const Block& block, double cycle, int cycle_dir) {
    // The tapping axis's word gives the depth; the block's other axis words
    // position the hole first.
    const int axis = tapping_axis(cycle);
    const Word* depth_word = nullptr;
    bool depth_incremental = false;  // U, V, W: from the R point
    std::vector<double> hole = m_pos;
    for (const Word& w : block.words) {
        // These letters are parameters of the cycle and are skipped before the axis lookup, so
        // they can't move an axis of the same name.
        if (w.letter == 'R' || w.letter == 'P' || w.letter == 'F' || w.letter == 'L' || w.letter == 'K') continue;
        bool inc = false;
        const int a = axis_of(w.letter, inc);
        if (a < 0) continue;
        if (a == axis) {
            depth_word = &w;
            depth_incremental = inc;
        } else {
            hole[a] = (m_modal.absolute && !inc) ? length(w) : m_pos[a] + length(w);
        }
    }
    const Word* wf = block.find('F');
    if (axis < 0 || !depth_word || !wf || wf->value <= 0) {
        step.alarm = as_text(u8"ﾀｯﾌﾟｻｲｸﾙに穴あけ軸とﾋﾟｯﾁがありません");
        return false;
    }
    if (m_modal.spindle <= 0) {
        step.alarm = as_text(u8"ﾀｯﾌﾟｻｲｸﾙに主軸回転数がありません");
        return false;
    }
    const double pitch = wf->value;
    const Word* wr = block.find('R');
    const Word* wp = block.find('P');
    // L is taken before K as the repeat count, and the count is 1 if neither is given.
    const Word* wl = block.find('L') ? block.find('L') : block.find('K');
    const double rvalue = wr ? length(*wr) : 0.0;
    const double dwell = wp ? seconds(*wp) : 0.0;
    const int repeat = wl ? static_cast<int>(wl->value) : 1;
    if (repeat < 1 || dwell < 0) {
        step.alarm = as_text(u8"ﾀｯﾌﾟｻｲｸﾙの繰返し数かﾄﾞｳｪﾙが不正です");
        return false;
    }
    if (hole != m_pos && !add_line(step, hole, true, true)) return false;
    const double depth = length(*depth_word);
    // Must follow the positioning move, which has put m_pos over the hole. The repeats all start
    // and end here.
    const std::vector<double> initial = m_pos;
    std::vector<double> r_point = initial, bottom = initial;
    // R is a level only in absolute mode off a lathe; otherwise it is a distance from the initial
    // point. With G91, from Z50, R-40. Z-25. gives the R point 10 and the bottom -15.
    r_point[axis] = m_modal.absolute && !m_bLathe ? rvalue : initial[axis] + rvalue;
    bottom[axis] = m_modal.absolute && !depth_incremental ? depth : r_point[axis] + depth;
    if (!check_limits(r_point, step.alarm) || !check_limits(bottom, step.alarm)) return false;
    const double into = bottom[axis] >= r_point[axis] ? 1.0 : -1.0;
    // Spindle degrees per unit of travel along the hole, with a sign. Pitch 1.5 tapped downwards
    // with cycle_dir 1 gives -240: 10 down makes +2400 degrees, and the way back undoes them with
    // the same factor.
    const double sync = into * cycle_dir * 360.0 / pitch;
    // In these cycles F is the pitch, so the feed per minute follows from the speed: 1.5 at 1000
    // rpm is 1500.
    const double feed = pitch * m_modal.spindle;
    // Adds a stroke between two exact stops without looking at the limits; the R point and the
    // bottom were checked above, and the initial point is where the axis already stands.
    auto stroke = [&](const std::vector<double>& target, bool rapid, bool synced) {
        Segment s;
        s.kind = Segment::Kind::line;
        s.rapid = rapid;
        s.before = m_modal.before;
        s.feed = feed;
        s.target = target;
        if (synced) {
            s.sync_axis = axis;
            s.sync = sync;
        }
        step.segments.push_back(exact_stop());
        step.segments.push_back(std::move(s));
        step.segments.push_back(exact_stop());
    };
    step.spindle_rpm = 0.0;  // the spindle follows the hole axis from here
    for (int i = 0; i < repeat; ++i) {
        stroke(r_point, true, false);
        stroke(bottom, false, true);
        if (dwell > 0) {
            Segment d;
            d.kind = Segment::Kind::dwell;
            // Rounds to the nearest tick, so a dwell shorter than half a tick becomes zero ticks.
            d.dwell_ticks = std::lround(dwell * kTicksPerSecond);
            step.segments.push_back(d);
        }
        stroke(r_point, false, true);
        stroke(initial, true, false);
    }
    m_pos = initial;
    return true;
}

// Only the axes named in the block move: through the given point first, then to 0. From X30 Y20 in
// absolute mode, G28 X50. goes to X50 Y20 and then to X0 Y20. Without axis words nothing is added.
bool ProgramExecutor::add_reference_return(Step& step, const Block& block) {
    std::vector<double> middle = m_pos, home = m_pos;
    bool any = false;
    for (const Word& w : block.words) {
        bool inc;
        const int a = axis_of(w.letter, inc);
        if (a < 0) continue;
        middle[a] = (m_modal.absolute && !inc) ? length(w) : m_pos[a] + length(w);
        home[a] = 0.0;
        any = true;
    }
    if (!any) return true;
    return add_line(step, middle, true, true) && add_line(step, home, true, true);
}

bool ProgramExecutor::commands_no_follower(Step& step, const Block& block) const {
    for (const Word& w : block.words) {
        bool inc;
        const int a = axis_of(w.letter, inc);
        // Looks words up by axis and not by letter, so a follower addressed through U, V or W is
        // caught too. Axes beyond the end of m_followers count as free.
        if (a >= 0 && static_cast<std::size_t>(a) < m_followers.size() && m_followers[static_cast<std::size_t>(a)]) {
            step.alarm =
                as_text(u8"ﾀﾝﾃﾞﾑ従動軸 ") + m_names[static_cast<std::size_t>(a)] + as_text(u8" は指令できません");
            return false;
        }
    }
    return true;
}

ProgramExecutor::Status ProgramExecutor::next(Step& step) {
    step = Step{};
    // Running out of blocks ends the program even without M2 or M30, and further calls give the
    // same answer.
    if (m_nNext >= m_program.blocks.size()) {
        step.segments.push_back(exact_stop());
        return Status::end;
    }
    const Block& block = m_program.blocks[m_nNext++];
    m_nLine = block.line;
    bool dwell = false, reference = false, end = false;
    int tapping = 0;
    double tapping_code = 0;
    for (double g : block.g) {
        const int whole = static_cast<int>(g);
        // Comparing with the whole part keeps a code such as 2.1 from being taken for G2.
        if (g == whole && whole >= 0 && whole <= 3) {
            m_modal.motion = whole;
        } else if (g == 4) {
            dwell = true;
        } else if (g == 17 || g == 18 || g == 19) {
            m_modal.plane = whole;
        } else if (g == 28) {
            reference = true;
        } else if (g == 40 || g == 49 || g == 97 || g == 80 || g == 94 || g == 98) {
            // Cutter and length compensation cancel, constant spindle speed,
            // feed per minute: the NC's state already is so.
        } else if (g == 64) {
            m_modal.before = false;
        } else if (std::fabs(g - 61.1) < 1e-9) {
            m_modal.before = true;
        } else if (g == 90 || g == 91) {
            m_modal.absolute = g == 90;
        } else if (is_tapping(g)) {
            // Serves as flag and direction at once: 0 means no tapping, and the sign becomes
            // add_tapping()'s cycle_dir.
            tapping = (is_code(g, 74.0) || is_code(g, 84.1) || is_code(g, 88.1)) ? -1 : 1;
            tapping_code = g;
        } else {
            step.alarm = format_g(g) + as_text(u8"は使用できません");
            return Status::alarm;
        }
    }
    // G codes are read before F because a tapping block's F is a pitch. After F200., a G84 with
    // F1.5 leaves the modal feed at 200 for the next G1.
    if (const Word* f = block.find('F'); f && !tapping) m_modal.feed = f->value;
    if (const Word* s = block.find('S')) m_modal.spindle = s->value;
    for (int m : block.m) {
        if (m == 3 || m == 4 || m == 5) {
            m_modal.spindle_dir = m == 3 ? 1 : (m == 4 ? -1 : 0);
            // S has been read by now, so S1000 M4 in one block gives -1000 whichever comes first.
            m_dSpindle = m_modal.spindle * m_modal.spindle_dir;
            step.spindle_rpm = m_dSpindle;
        } else if (m == 2 || m == 30) {
            // Only noted here, so that motion in the same block is still added before the end is
            // reported.
            end = true;
        }
    }
    // A dwell's X and P are times, not axes.
    if (!dwell && !commands_no_follower(step, block)) return Status::alarm;
    bool ok = true;
    if (dwell) {
        double t = 0;
        // X is used when the block has both X and P; with neither, the dwell is zero ticks long.
        if (const Word* x = block.find('X')) {
            t = seconds(*x);
        } else if (const Word* p = block.find('P')) {
            t = seconds(*p);
        }
        if (t < 0) {
            step.alarm = as_text(u8"ﾄﾞｳｪﾙが負の値です");
            return Status::alarm;
        }
        step.segments.push_back(exact_stop());
        Segment d;
        d.kind = Segment::Kind::dwell;
        d.dwell_ticks = std::lround(t * kTicksPerSecond);
        step.segments.push_back(d);
    } else if (reference) {
        ok = add_reference_return(step, block);
    } else if (tapping) {
        ok = add_tapping(step, block, tapping_code, tapping);
    } else {
        std::vector<double> target = m_pos;
        bool axis_words = false;
        for (const Word& w : block.words) {
            bool inc;
            const int a = axis_of(w.letter, inc);
            if (a < 0) continue;
            axis_words = true;
            // The target began as m_pos, so axes without a word stay where they are.
            target[a] = (m_modal.absolute && !inc) ? length(w) : target[a] + length(w);
        }
        // A full circle may be written with centre words and no axis words, so these also count as
        // a call for an arc.
        const bool centre = block.find('I') || block.find('J') || block.find('K') || block.find('R');
        // A block without axis words, such as a lone F or S, changes the modal state and adds no
        // motion.
        if (m_modal.motion <= 1 && axis_words) {
            if (m_modal.motion == 1 && m_modal.feed <= 0) {
                step.alarm = as_text(u8"送り速度の指令がありません");
                return Status::alarm;
            }
            ok = add_line(step, target, m_modal.motion == 0, m_modal.motion == 0);
        } else if (m_modal.motion >= 2 && (axis_words || centre)) {
            ok = add_arc(step, block, target, m_modal.motion == 2);
        }
    }
    if (!ok) return Status::alarm;
    // m_nNext is not moved past the blocks that may follow M2 or M30, so the caller has to stop at
    // Status::end.
    if (end) {
        step.segments.push_back(exact_stop());
        return Status::end;
    }
    return Status::more;
}

}  // namespace sim
