// drivemath/servo_simulation.cpp
// One servo axis in the time domain running a speed profile: command
// quantisation and model filter, position loop, speed PI loop with
// anti-windup, current limit and torque feedforward, on a physical plant
// (motor winding, motor, spring-coupled load) or on a discrete model.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "drivemath/entry.h"

namespace drivemath {
namespace {

constexpr int kStatusMotor = 100;
constexpr int kStatusMechanism = 101;
constexpr int kStatusGains = 102;
constexpr int kStatusCommandFilter = 103;
constexpr int kStatusOverspeed = 104;
constexpr int kStatusFollowingError = 105;
constexpr int kStatusProfile = 106;
constexpr int kStatusPlant = 107;

// One position step in run() counts as one tick, while the profile times, the time record and
// ModelPlant's position integral use kTick. They agree when the caller's period p is also 0.00011.
constexpr double kTick = 0.00011;  // profile grid and sample period, s
constexpr double kTicksPerSecond = 9090.90909090909;
constexpr double kRpmToRadPerSecond = 0.10471975511965977;
constexpr double kInverseTwoPi = 0.15915494309189535;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMaxSpeed = 1047.197551;           // rad/s
constexpr double kMaxDifference = 62.83185307179586;  // ten revolutions
constexpr int kRows = 10;
constexpr int kRowValues = 12;

// n2 to n5 count the ticks of ramp, hold, braking and rest at zero. The segment's first tick is
// start + 1. Flag 0 brakes to zero; any other value runs on into the next segment.
struct Segment {
    double speed = 0, flag = 0;
    long n2 = 0, n3 = 0, n4 = 0, n5 = 0, start = 0;
    double accel_step = 0, decel_step = 0;
};

int read_profile(std::vector<Segment>& segments, const double* profile) {
    const double* v = profile + 2;
    for (int r = 0; r < kRows; ++r) {
        // Column 0, the speed, is skipped because it may be negative. The negated test also
        // rejects NaN.
        for (int k = 1; k < kRowValues; ++k) {
            if (!(v[r * kRowValues + k] >= 0.0)) {
                return kStatusProfile;
            }
        }
    }
    for (int r = 0; r < kRows; ++r) {
        const double* row = v + r * kRowValues;
        if (row[0] == 0 && row[2] == 0 && row[3] == 0 && row[4] == 0 && row[5] == 0) {
            break;
        }
        Segment s;
        s.speed = row[0] * kRpmToRadPerSecond;
        s.flag = row[1];
        auto ticks = [](double time) { return long(time * kTicksPerSecond + 0.5); };
        s.n2 = ticks(row[2]);
        s.n3 = ticks(row[3]);
        s.n4 = ticks(row[4]);
        s.n5 = ticks(row[5]);
        // The step divides by n2 - 1 because run() spends the tick after a braked segment on
        // switching. For speed 100 and n2 = 5 the step is 25, and four additions reach 100. Counts
        // of 0 or 1 take the whole speed in one step.
        s.accel_step = s.n2 > 1 ? s.speed / double(s.n2 - 1) : s.speed;
        s.decel_step = s.n4 > 1 ? s.speed / double(s.n4 - 1) : s.speed;
        if (!segments.empty()) {
            const Segment& prev = segments.back();
            // Braking and rest count only for flag 0. With start 0 and counts 5, 10, 5 and 2 the
            // next segment starts at 22, or at 15 after a run-on.
            s.start = prev.start + prev.n2 + prev.n3 + (prev.flag == 0 ? prev.n4 + prev.n5 : 0);
            if (prev.flag == 1.0 && s.n2 > 1) {
                s.accel_step = (s.speed - prev.speed) / double(s.n2 - 1);
            }
        }
        segments.push_back(s);
    }
    return DRIVEMATH_OK;
}

// Mean of a value and its last few predecessors, kept in a ring.
template <int N>
struct History {
    std::array<double, N> v{};
    int next = 0;
    // The ring starts with zeros and the sum is divided by N from the first call, so a jump is
    // spread over N calls: for N = 4 a constant 8 gives 2, 4, 6, 8.
    double push_mean(double x) {
        v[std::size_t(next)] = x;
        next = (next + 1) % N;
        double sum = 0.0;
        for (double e : v) sum += e;
        return sum / N;
    }
};

struct Config {
    double p = 0;           // position-loop period
    double v = 0;           // current limit
    double jt = 0;          // inertia the loops are scaled with
    double p3 = 0;          // torque constant
    const double* c = nullptr;  // gains C0..C3
    double f1 = 0, f2 = 0, f3 = 0, g1 = 0, g2 = 0, g3 = 0, g4 = 0;
    double pulses = 0;      // encoder pulses per revolution
    int speed_period = 5;
    long steps = 0;         // basic steps S
    long thinning = 1;
};

struct Outputs {
    double* a[12];  // index by argument number; 4 unused
};

// v must not be negative, or std::clamp gets crossed bounds. Both entry points check the motor
// values behind the limit first.
double clamp(double x, double v) {
    return std::clamp(x, -v, v);
}

// What the speed loop hands the plant: current command, speed-loop output, feedforward.
struct Loops {
    double iq = 0, is = 0, z = 0;
};

// The profile, command filter, position and speed loops shared by both plants.
template <class Plant>
int run(const Config& cf, const std::vector<Segment>& seg, Outputs& out, Plant& plant) {
    double w = 0, wq = 0, m_cmd = 0, x1 = 0, x2 = 0, x3 = 0, x4 = 0, n = 0, y = 0, prev_n = 0;
    double vp = 0, prev_vp = 0, si = 0, dmn = 0, dmo = 0, dno = 0;
    Loops loops;
    History<4> y_hist, z_hist;
    std::size_t j = 0;
    long tick = 1;
    long m = 1;
    std::size_t k = 0;
    int speed_counter = 1, position_counter = 1, command_counter = 1;
    const double* c = cf.c;
    const double two_p = 2.0 * cf.p;
    // One pass lasts p / 10. The position loop runs every 10 passes, the command filter every 20
    // and the speed loop every 5 or 4, so each command step is a position step too. The order
    // inside a pass matters: profile, filter, position loop, speed loop, plant, each using what
    // the stages before it have just produced.
    for (long step = 1; step < cf.steps; ++step) {
        if (speed_counter == cf.speed_period + 1) speed_counter = 1;
        if (position_counter == 11) position_counter = 1;
        if (command_counter == 21) command_counter = 1;
        const bool position_step = position_counter == 1;
        const bool command_step = command_counter == 1;
        if (position_step) {
            if (!seg.empty()) {
                const Segment& s = seg[j];
                const bool last = j + 1 == seg.size();
                // The step is added during the hold as well and the clamp takes it back, which
                // also removes rounding left by the ramp. The side tested follows the sign of the
                // step, so a ramp from 100 down to 60 stops at 60.
                if (tick <= s.start + s.n2 + s.n3) {
                    w += s.accel_step;
                    if ((s.accel_step > 0 && w > s.speed) || (s.accel_step < 0 && w < s.speed)) {
                        w = s.speed;
                    }
                } else if (tick <= s.start + s.n2 + s.n3 + s.n4 + s.n5) {
                    if (s.flag == 0) {
                        w -= s.decel_step;
                        // During the rest ticks each further step crosses zero again, so this
                        // clamp is what holds the axis still.
                        if ((s.speed > 0 && w < 0) || (s.speed < 0 && w > 0)) {
                            w = 0;
                        }
                    } else if (!last) {
                        // Straight on into the next segment's ramp.
                        w += seg[j + 1].accel_step;
                        ++j;
                    }
                } else if (!last) {
                    // This tick goes to the switch alone; the speed stays, and n2 - 1 ticks remain
                    // for the ramp.
                    ++j;
                }
            }
            // Rounds to whole encoder pulses per second. With 1000 pulses per revolution, 1 rad/s
            // is 159.15 pulses/s, becomes 159 and returns as 0.99903 rad/s.
            wq = std::trunc(w * cf.pulses * kInverseTwoPi + 0.5) * kTwoPi / cf.pulses;
            ++tick;
        }
        if (command_step) {
            m_cmd += two_p * wq;
            // Four chained integrators closed by nested gains; at rest x1 equals m_cmd. They
            // advance from x4 to x1, each using the value just updated, so reordering these lines
            // changes the filter's dynamics.
            const double u4 = cf.f3 * (cf.f2 * (cf.f1 * (c[0] * (m_cmd - x1) - x2) - x3) - x4);
            x4 += two_p * u4;
            x3 += two_p * x4;
            x2 += two_p * x3;
            x1 += two_p * x2;
            // n is x1 plus weighted first and second derivatives, and y is the same sum one
            // derivative higher, so y is the speed that belongs to position n. With the weights at
            // zero they reduce to x1 and x2.
            n = x1 + cf.g4 * x2 + cf.g2 * x3;
            y = x2 + cf.g4 * x3 + cf.g2 * x4;
            loops.z = clamp((x3 + cf.g3 * x4 + cf.g1 * u4) * cf.jt / cf.p3, cf.v);
        }
        if (position_step) {
            vp = c[1] * ((n + prev_n) / 2.0 - plant.position());
            prev_n = n;
        }
        if (speed_counter == 1) {
            // At a speed period of 5, four passes fit into one command period, so the four-value
            // means spread a command jump evenly over it.
            const double y_avg = y_hist.push_mean(y);
            const double p_avg = (vp + prev_vp) / 2.0;
            prev_vp = vp;
            const double z_avg = z_hist.push_mean(loops.z);
            const double es = y_avg + p_avg - plant.speed_read_by_loop();
            // iq is still the value from the last pass, as the plant left it. Integration stops
            // while it sits at the limit; otherwise si would keep growing on an error that the
            // current cannot reduce.
            if (std::fabs(loops.iq) < cf.v) {
                si += 0.5 * cf.p * es;
            }
            // c[3] is in milliseconds: 10 becomes 0.01 s and weighs si by 100. Inertia over torque
            // constant turns the demanded acceleration into current. The output is limited here
            // and again once the feedforward is added.
            loops.is = clamp((es + si / (0.001 * c[3])) * c[2] * cf.jt / cf.p3, cf.v);
            loops.iq = clamp(loops.is + z_avg, cf.v);
        }
        if (const int status = plant.advance(loops, position_step); status != DRIVEMATH_OK) {
            return status;
        }
        if (command_step) {
            dmn = m_cmd - n;
            dmo = m_cmd - plant.position();
            dno = n - plant.position();
            if (std::fabs(dmn) > kMaxDifference || std::fabs(dmo) > kMaxDifference ||
                std::fabs(dno) > kMaxDifference) {
                return kStatusFollowingError;
            }
        }
        if (position_step) {
            if (m == cf.thinning + 1) {
                const double sample[12] = {0,      dmn,     dmo, dno, 0, wq, y, plant.speed_out(),
                                           plant.load_speed(), plant.current_out(loops),
                                           loops.z, loops.is};
                for (int a = 1; a <= 11; ++a) {
                    if (a == 4) continue;
                    out.a[a][k] = sample[a];
                    // Each sample is also written one place ahead, where the next one replaces it,
                    // so the last value ends up repeated. With 100 steps and thinning 1, nine
                    // samples fill places 0 to 8 and the repeat fills 9; the arrays need room for
                    // it.
                    out.a[a][k + 1] = sample[a];
                }
                ++k;
                m = 1;
            }
            ++m;
        }
        ++speed_counter;
        ++position_counter;
        ++command_counter;
    }
    return DRIVEMATH_OK;
}

// Motor winding with a PI current loop, the motor, and a load behind a spring.
struct PhysicalPlant {
    const double* motor = nullptr;  // P0..P6
    const double* mech = nullptr;   // Q0..Q3
    double p = 0, damping = 0;
    double ii = 0, i = 0, u = 0, o = 0, ul = 0, tsp = 0, ts = 0;
    History<5> iq_hist;

    double position() const { return o; }
    double speed_read_by_loop() const { return u; }
    double speed_out() const { return u; }
    double load_speed() const { return ul; }
    double current_out(const Loops& l) const { return l.iq; }

    // Runs on every basic step, hence the tenth of p in each integration. Current, speed and
    // position follow in that order, each from the value just updated. Motor and load both use ts
    // from the previous step, so the spring acts on them with equal and opposite torque.
    int advance(const Loops& l, bool) {
        const double p1 = motor[1], p2 = motor[2], p3 = motor[3], p4 = motor[4], p0 = motor[0];
        const double ei = iq_hist.push_mean(l.iq) - i;
        ii += 120.0 * p * ei;
        // The factor p1 cancels in the next line, so the loop's speed does not depend on the
        // winding. With p = 0.00011 the proportional part closes 12000 * 0.000011 = 0.132 of the
        // current error per step.
        const double vc = 12000.0 * p1 * (ei + ii);
        i += p * (vc - p4 * u - p2 * i) / (10.0 * p1);
        u += p * (p3 * i - ts) / (10.0 * mech[2] * p0);
        if (std::fabs(u) > kMaxSpeed) {
            return kStatusOverspeed;
        }
        o += 0.1 * p * u;
        if (mech[3] > 0) {
            ul += p * ts / (10.0 * mech[3] * p0);
            tsp += 0.1 * p * mech[0] * (u - ul);
            ts = tsp + damping * (u - ul);
        } else {
            ul = tsp = ts = 0;
        }
        return DRIVEMATH_OK;
    }
};

// A discrete state-space model from torque to motor speed at the position-loop period.
struct ModelPlant {
    int order = 0;
    const double* a = nullptr;
    const double* b = nullptr;
    const double* c = nullptr;
    const double* d = nullptr;
    double p3 = 0, kv = 0;
    std::vector<double> x, next;
    double tau_prev = 0, u = 0, u_read = 0, o = 0, iq_before = 0;

    double position() const { return o; }
    // Keeps the speed the loop has just used, so the record shows that value and not the newer one
    // from advance().
    double speed_read_by_loop() { u_read = u; return u; }
    double speed_out() const { return u_read; }
    double load_speed() const { return 0.0; }
    double current_out(const Loops&) const { return iq_before; }

    int advance(Loops& l, bool position_step) {
        if (!position_step) {
            return DRIVEMATH_OK;
        }
        // Saved for the record before the speed-dependent part is taken off. The speed loop
        // rewrites iq at least twice between two position steps, so the subtraction does not
        // accumulate.
        iq_before = l.iq;
        l.iq -= kv * u;
        const double tau = p3 * l.iq;
        double out = d[2] * tau;
        for (int r = 0; r < order; ++r) {
            // The state is brought up to this sample with the previous torque, then read out
            // together with the present torque through D. The offset 2 skips the two leading
            // values of a flat matrix. next is separate because each row needs the old x.
            double sum = b[2 + r] * tau_prev;
            for (int col = 0; col < order; ++col) {
                sum += a[2 + r * order + col] * x[std::size_t(col)];
            }
            next[std::size_t(r)] = sum;
        }
        for (int col = 0; col < order; ++col) {
            out += c[2 + col] * next[std::size_t(col)];
        }
        x.swap(next);
        tau_prev = tau;
        u = out;
        o += kTick * u;
        if (std::fabs(u) > kMaxSpeed) {
            return kStatusOverspeed;
        }
        return DRIVEMATH_OK;
    }
};

// The checks and set-up both plants share; the time record is written only
// once every check has passed.
int common_setup(Config& cf, std::vector<Segment>& segments, const double* motor,
                 const double* gains, const double* filter, const double* profile, double p,
                 double e, double pulses, double* time_record) {
    for (int i = 0; i < 4; ++i) {
        if (!(gains[i] > 0.0)) {
            return kStatusGains;
        }
    }
    cf.f1 = gains[0] * filter[0];
    cf.f2 = gains[0] * filter[1];
    cf.f3 = gains[0] * filter[2];
    if (!(cf.f1 > 0) || !(cf.f2 > 0) || !(cf.f3 > 0)) {
        return kStatusCommandFilter;
    }
    for (int i = 3; i < 7; ++i) {
        if (!(filter[i] >= 0.0)) {
            return kStatusCommandFilter;
        }
    }
    // If either value is zero, all four weights stay zero, which avoids the division and drops the
    // derivative terms.
    if (filter[3] != 0 && filter[4] != 0) {
        cf.g1 = 1.0 / (filter[3] * filter[3]);
        cf.g3 = 2.0 * filter[5] / filter[3];
        cf.g2 = 1.0 / (filter[4] * filter[4]);
        cf.g4 = 2.0 * filter[6] / filter[4];
    }
    // A run needs a period, a length and a resolution to count steps and pulses in.
    const double steps = 10.0 * e / p;
    // steps was formed before p was checked; a zero p makes it infinite or NaN and is refused
    // here. The 2e9 bound keeps the count within a 32-bit long.
    if (!(p > 0.0) || !(e >= 0.0) || !(pulses > 0.0) || !(steps < 2e9)) {
        return DRIVEMATH_PARAMETER;
    }
    if (const int status = read_profile(segments, profile); status != DRIVEMATH_OK) {
        return status;
    }
    cf.p = p;
    cf.c = gains;
    cf.pulses = pulses;
    cf.p3 = motor[3];
    // motor[5] is a percentage: 1.5 / 0.5 * 300 * 0.01 gives a limit of 9.
    cf.v = motor[6] / motor[3] * motor[5] * 0.01;
    cf.steps = long(steps);
    // Thinning grows by one for every 5.5 s, which keeps the record below 50000 samples: 5 s gives
    // 1 and about 45454 samples, 12 s gives 3 and about 36363.
    cf.thinning = long(e * 0.18181818181818182 + 1.0);
    time_record[0] = double(cf.thinning) * kTick;
    time_record[1] = std::trunc(e / time_record[0]);
    return DRIVEMATH_OK;
}

}  // namespace
}  // namespace drivemath

using namespace drivemath;

int32_t rmfc1_kx7(double* o1, double* o2, double* o3, const FlatMatrix* profile, double* o5,
                  double* o6, double* o7, double* o8, double* o9, double* o10, double* o11,
                  double p, const double* motor, const double* mechanism, const double* gains,
                  const double* filter, double e, double pulses, double* time_record) {
    return guarded([&] {
        for (int i = 0; i < 7; ++i) {
            if (!(motor[i] > 0.0)) {
                return kStatusMotor;
            }
        }
        const double q0 = mechanism[0], q1 = mechanism[1], q2 = mechanism[2], q3 = mechanism[3];
        if (!(q2 > 0) || !(q1 >= 0 && q1 <= 1) || !(q0 >= 0) || !(q3 >= 0)) {
            return kStatusMechanism;
        }
        const double p0 = motor[0];
        // Without a load inertia 1 / (q3 * p0) has no value, so damping is zero and PhysicalPlant
        // skips the spring as well.
        const double damping =
            q3 > 0 ? 2.0 * q1 * q3 * p0 * std::sqrt(q0 * (1.0 / (q2 * p0) + 1.0 / (q3 * p0))) /
                         (q2 + q3)
                   : 0.0;
        Config cf;
        std::vector<Segment> segments;
        if (const int status = common_setup(cf, segments, motor, gains, filter, profile, p, e,
                                            pulses, time_record);
            status != DRIVEMATH_OK) {
            return status;
        }
        cf.jt = (q2 + q3) * p0;
        cf.speed_period = 5;
        for (double* a : {o1, o6, o7, o8, o10, o11}) {
            a[0] = 0.0;
        }
        if (cf.steps <= 1) {
            return int(DRIVEMATH_OK);
        }
        Outputs out{{nullptr, o1, o2, o3, nullptr, o5, o6, o7, o8, o9, o10, o11}};
        PhysicalPlant plant;
        plant.motor = motor;
        plant.mech = mechanism;
        plant.p = p;
        plant.damping = damping;
        return run(cf, segments, out, plant);
    });
}

int32_t rmfc2_kx7(double* o1, double* o2, double* o3, const FlatMatrix* profile, double* o5,
                  double* o6, double* o7, double* o8, double* o9, double* o10, double* o11,
                  double p, const double* motor, const double* inertia, const double* gains,
                  const double* filter, double e, const FlatMatrix* a, const FlatMatrix* b,
                  const FlatMatrix* c, const FlatMatrix* d, double pulses, double* time_record) {
    return guarded([&] {
        for (int i : {0, 3, 5, 6}) {
            if (!(motor[i] > 0.0)) {
                return kStatusMotor;
            }
        }
        const double ja = inertia[7], e9 = inertia[9];
        if (!(ja > 0) || !(e9 >= 0)) {
            return kStatusMotor;
        }
        Config cf;
        std::vector<Segment> segments;
        if (const int status = common_setup(cf, segments, motor, gains, filter, profile, p, e,
                                            pulses, time_record);
            status != DRIVEMATH_OK) {
            return status;
        }
        cf.jt = ja;
        cf.speed_period = 4;
        for (double* arr : {o1, o2, o3, o5, o6, o7, o8, o10, o11}) {
            arr[0] = 0.0;
        }
        ModelPlant plant;
        // The plant's shapes must fit together: A n x n, B n x 1, C 1 x n, D 1 x 1.
        Dims da, db, dc, dd;
        const int n = read_count(a[0]);
        // get_dims comes first in the chain so that the dimensions are filled before they are
        // compared. Complex matrices are refused because ModelPlant reads real elements at fixed
        // offsets. The time record and the zeros above are already written when this check fails.
        if (get_dims(a, da) != DRIVEMATH_OK || get_dims(b, db) != DRIVEMATH_OK ||
            get_dims(c, dc) != DRIVEMATH_OK || get_dims(d, dd) != DRIVEMATH_OK || da.complex ||
            db.complex || dc.complex || dd.complex || da.rows != n || da.cols != n ||
            db.rows != n || db.cols != 1 || dc.rows != 1 || dc.cols != n || dd.rows != 1 ||
            dd.cols != 1) {
            return kStatusPlant;
        }
        plant.order = n;
        plant.a = a;
        plant.b = b;
        plant.c = c;
        plant.d = d;
        plant.p3 = motor[3];
        plant.kv = e9 * (motor[6] / motor[3]) * 3.183098861837907e-05;
        plant.x.assign(std::size_t(n), 0.0);
        plant.next.assign(std::size_t(n), 0.0);
        if (cf.steps <= 1) {
            return int(DRIVEMATH_OK);
        }
        Outputs out{{nullptr, o1, o2, o3, nullptr, o5, o6, o7, o8, o9, o10, o11}};
        return run(cf, segments, out, plant);
    });
}
