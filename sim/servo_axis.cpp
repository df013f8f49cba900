// sim/servo_axis.cpp
#include "sim/servo_axis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/machine.h"
#include "sim/matrix_exp.h"

namespace sim {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Multiply rad/s by this to get r/min and divide to go back: 100 rad/s is about 955 r/min.
constexpr double kRpm = 60.0 / kTwoPi;  // r/min per rad/s
constexpr double kNotchDamping = 0.35;  // width of every notch
constexpr int kRigidResonanceHz = 4000; // a rigid load: a spring far above the loops

using Matrix6 = SquareMatrix<6>;

// The divisor the NC derives from a detector resolution and its extension.
long resolution_divisor(int r, int e) {
    // With no extension r already counts thousands of pulses. With an extension of 1 or more it is
    // the low 16 bits of a pulse count, so r = 34464, e = 1 gives 100000 / 1000 = 100. Integer
    // division drops the remainder, and a small count can give 0, which set_parameters has to
    // catch.
    if (e == 0) return r;
    if (e == -1) return r / 1000;
    if (e >= 1) return (r + e * 65536L) / 1000;
    return (std::abs(e) * 65536L + r) / 1000;
}

int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

// The state is the plain history of inputs and outputs, independent of the coefficients. That is
// what lets set_parameters swap coefficients under a running filter, and lets a filter be settled
// by setting all four values to one constant.
double ServoAxis::Biquad::step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// The draws from m_rng come in a fixed order, first the noise table and then the stride, so one
// seed gives one noise sequence. An extra draw in between would change it. With a gravity load,
// call set_position before the first tick, because the integrator starts at zero and does not yet
// hold the weight.
ServoAxis::ServoAxis(const PlantSpec& plant, double period_s)
    : m_plant(plant), m_dPeriod(period_s), m_dH(period_s / kCurrentSubSteps), m_rng(plant.seed) {
    build_mechanics();
    m_noise.resize(4099);  // a prime length: every stride visits every sample
    for (float& v : m_noise) v = static_cast<float>(m_normal(m_rng));
    // The result lies between 1 and 4098, so it is never a multiple of the table length and the
    // walk cannot stand still on one sample.
    m_nNoiseStride = 1 + m_rng() % (m_noise.size() - 1);
    // Exact step of a first-order lag. At 1500 Hz and a step of 1/9000 s the factor is about 0.65,
    // so each step closes 65 % of the gap to the command.
    m_dCurrentAlpha = 1 - std::exp(-kTwoPi * m_plant.current_loop_hz * m_dH);
    set_parameters({}, 0);
}

void ServoAxis::build_mechanics() {
    const double jm = m_plant.motor_inertia, jl = m_plant.load_inertia;
    const double fr = m_plant.resonance_hz > 0 ? m_plant.resonance_hz : kRigidResonanceHz;
    const double wr = kTwoPi * fr;
    // Two inertias joined by a spring swing against each other with the reduced inertia jm jl /
    // (jm + jl). For 0.0006 and 0.0009 that is 0.00036, and 650 Hz then needs a spring of about
    // 6005 Nm/rad.
    const double k = wr * wr / (1.0 / jm + 1.0 / jl);
    const double zeta = m_plant.resonance_hz > 0 ? m_plant.spring_damping : 0.7;
    const double c = 2 * zeta * std::sqrt(k * jm * jl / (jm + jl));
    const double cur2nm = m_plant.rated_current / 100.0 * m_plant.torque_constant;
    // Converts percent of rated current per 1000 r/min. With 10 A, 1 Nm/A and 2 %, it is 0.2 Nm
    // over 104.7 rad/s, or about 0.0019.
    const double b = m_plant.viscous * cur2nm / (1000.0 / kRpm);  // Nm per rad/s
    m_dSpring = k;
    m_dSpringDamper = c;
    m_dViscousFriction = b;
    m_dResonance = m_plant.resonance_hz > 0 ? fr : 0;
    // The load swinging on the spring with the motor held still. With the default inertias and 650
    // Hz this is about 411 Hz. A rigid load reports 0 here and for the resonance, although a stiff
    // spring is still simulated.
    m_dAntiResonance = m_plant.resonance_hz > 0 ? std::sqrt(k / jl) / kTwoPi : 0;

    // Augmented system [A Bm Bl; 0 0 0] over one current-loop step gives Phi and both input columns.
    Matrix6 m{};
    // Rows 4 and 5 stay zero, which says that both torques are constant during a step. The
    // exponential is then exact for such inputs, so the stiff spring of a rigid load does not make
    // the stepping unstable. The matrices depend on m_dH and have to be rebuilt if it changes.
    auto at = [&](int i, int j) -> double& { return m[i * 6 + j]; };
    at(0, 1) = 1;
    at(1, 0) = -k / jm; at(1, 1) = -c / jm; at(1, 2) = k / jm; at(1, 3) = c / jm; at(1, 4) = 1 / jm;
    at(2, 3) = 1;
    // The viscous friction b acts on the load speed alone, while the spring and damper terms
    // mirror those of the motor row.
    at(3, 0) = k / jl; at(3, 1) = c / jl; at(3, 2) = -k / jl; at(3, 3) = -(c + b) / jl; at(3, 5) = 1 / jl;
    for (double& v : m) v *= m_dH;
    const Matrix6 e = expm<6>(m);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) m_phi[i * 4 + j] = e[i * 6 + j];
        m_gm[i] = e[i * 6 + 4];
        m_gl[i] = e[i * 6 + 5];
    }
}

// New values are merged into m_params and every working value is derived again from the merged
// map, so a caller may pass just what changed. fwd_g is not remembered and must be passed each
// time. The integrator, the lead and the previous command are left alone, so parameters can change
// while the axis runs.
void ServoAxis::set_parameters(const std::map<int, std::uint16_t>& servo, double fwd_g) {
    for (const auto& [n, v] : servo) m_params[n] = v;
    auto u = [&](int n, int def) -> int {
        auto it = m_params.find(n);
        return it == m_params.end() ? def : it->second;
    };
    // Some parameters are signed 16-bit values in unsigned storage: 65535 reads as -1. The two
    // resolution extensions and TOF need this.
    auto s = [&](int n, int def) -> int { return static_cast<std::int16_t>(u(n, def)); };

    const int pc1 = std::max(1, u(sv::PC1, 1)), pc2 = std::max(1, u(sv::PC2, 1));
    const int pit = std::max(1, u(sv::PIT, kDefaultPitch));  // mm per screw turn
    m_dMmPerRad = static_cast<double>(pit) * pc1 / pc2 / kTwoPi;
    const long k1 = resolution_divisor(u(sv::RNG1, 100), s(sv::RNG1ex, 0));
    const long k2 = resolution_divisor(u(sv::RNG2, 100), s(sv::RNG2ex, 0));
    // A divisor of 0 would end in a division by zero in the encoder rounding or the gain, so the
    // previous pulses, and for k2 the previous gain, stay in force.
    if (k1 > 0) m_dPosPulses = k1 * 1000.0;
    if (k2 > 0) {
        m_dSpeedPulses = k2 * 1000.0;
        // VGN1 = 180 with k2 = 100 gives 0.72 A per rad/s. The same VGN1 at twice the resolution
        // gives half the gain.
        m_dKp = u(sv::VGN1, 180) / static_cast<double>(k2) * 0.4;
    }
    m_dIntegral = u(sv::VIA, 1000) / 10.0;
    m_dPgn1 = u(sv::PGN1, 33);
    m_dLeadZero = u(sv::PGN2, 0);
    m_dLeadPole = u(sv::VQJC, 0);
    m_dLeadAlpha = 1 - std::exp(-m_dLeadPole * m_dPeriod);
    m_dFfc = u(sv::FFC, 0) / 100.0;
    m_dFwd = fwd_g / 100.0;
    m_dTof = s(sv::TOF, 0);
    m_dInPosition = u(sv::INP, 10) / 1000.0;  // um
    m_bHighLimitBase = (u(sv::SSF4, 0) & 0x40) != 0;
    m_dLimit = m_plant.max_current;
    // A maximum of 300 % becomes 337.5 % on the higher base. This must come before the loop below,
    // which compares ILMT and TLMT with the raised maximum.
    if (m_bHighLimitBase) m_dLimit *= static_cast<double>(kLimitBaseHigh) / kLimitBaseLow;
    m_bLimitSelected = false;
    // Zero means not set, and a limit at or above the present one is ignored. From 300 %, ILMT =
    // 250 and TLMT = 200 leave 200, while ILMT = 500 alone leaves 300 and no limit marked as
    // selected.
    for (int n : {sv::ILMT, sv::TLMT}) {
        if (u(n, 0) > 0 && u(n, 0) < m_dLimit) {
            m_dLimit = u(n, 0);
            m_bLimitSelected = true;
        }
    }
    const int ssf1 = u(sv::SSF1, 0), ssf5 = u(sv::SSF5, 0);
    // Type 3 wins when both types are chosen, so the two compensations do not add up.
    m_nLmcType = (ssf5 & 0x2) ? 3 : (((ssf1 >> 8) & 0x3) ? 2 : 0);
    m_dLmc1 = u(sv::LMC1, 0);
    m_dLmcStiff = u(sv::LMCk, 0) * 1e4;
    m_dLmcVisc = u(sv::LMCc, 0) * 10.0;

    const int freq[4] = {u(sv::FHz1, 0), u(sv::FHz2, 0), u(sv::FHz4, 0), u(sv::FHz5, 0)};
    const int ssf2 = u(sv::SSF2, 0), ssf6 = u(sv::SSF6, 0);
    const int depth[4] = {(ssf2 >> 1) & 7, (ssf2 >> 5) & 7, (ssf6 >> 1) & 7, (ssf6 >> 5) & 7};
    // At half the sampling rate the tangent below has its pole, so a notch at or above it counts
    // as off. With a period of 1/4500 s the bound is 2250 Hz.
    const double nyquist = 0.5 / m_dPeriod;
    for (int i = 0; i < 4; ++i) {
        const bool on = freq[i] > 0 && freq[i] < nyquist;
        Biquad q;
        if (on) {
            // The ratio zn / zd is the gain at the centre frequency: depth 4 passes 75 % and depth
            // 0 passes nothing.
            const double centre = depth[i] == 0 ? 0.0 : 0.5 + depth[i] * 0.0625;
            const double K = 2.0 / m_dPeriod;
            const double w = K * std::tan(std::numbers::pi * freq[i] * m_dPeriod);  // pre-warped
            const double zd = kNotchDamping, zn = centre * kNotchDamping;
            const double a0 = K * K + 2 * zd * w * K + w * w;
            // The bilinear transform of the notch, divided through by a0. The gain for a constant
            // signal is 1 at any depth, so the torque that holds a load passes unchanged and equal
            // past inputs and outputs are a true rest state.
            q.b0 = (K * K + 2 * zn * w * K + w * w) / a0;
            q.b1 = (2 * w * w - 2 * K * K) / a0;
            q.b2 = (K * K - 2 * zn * w * K + w * w) / a0;
            q.a1 = q.b1;
            q.a2 = (K * K - 2 * zd * w * K + w * w) / a0;
        }
        // A filter that stays on keeps its state; one switched keeps the signal continuous.
        if (on && m_bNotch[i]) {
            q.x1 = m_notch[i].x1; q.x2 = m_notch[i].x2; q.y1 = m_notch[i].y1; q.y2 = m_notch[i].y2;
        } else if (on) {
            q.x1 = q.x2 = q.y1 = q.y2 = m_dNotchInput;  // settled at the signal as it stands
        }
        // Stored last, because the branches above still need the old state and the old on flag.
        m_notch[i] = q;
        m_bNotch[i] = on;
    }
}

// Set the pitch and gear parameters first: the motor angle is computed from the present scale, so
// a later change of scale would move the axis in mm. The table lands in the middle of the
// backlash.
void ServoAxis::set_position(double mm) {
    const double theta = mm / m_dMmPerRad;
    m_x = {theta, 0, theta, 0};
    m_dTable = mm;
    m_dFriction = 0;
    settle_loops(mm);
    m_sig = ServoSignals{};
    m_sig.position_command = m_sig.position_feedback = m_sig.machine_position = mm;
    m_sig.current_command = m_sig.current_feedback = m_plant.gravity;
    update_control_words(0, 0, false);
}

// Every loop at rest at the motor's position, the integrator holding gravity.
void ServoAxis::settle_loops(double command_mm) {
    // TOF is added after the integrator in begin_period, so it is taken off here. With gravity 20
    // %, TOF 5 % and 10 A rated, the integrator holds 1.5 A, and 15 % + 5 % carries the weight.
    m_dIntegrator = (m_plant.gravity - m_dTof) * m_plant.rated_current / 100.0;
    m_dCurrent = m_dDelayed = m_plant.gravity;
    m_dCmdPrev = command_mm;
    m_dVelPrev = 0;
    m_dLead = 0;
    m_dLmcDistance = 0;
    m_nCmdDirection = 0;
    // Rounded just as begin_period rounds it, so the first period after settling sees no false
    // speed.
    m_dSpeedAnglePrev = std::floor(m_x[0] * m_dSpeedPulses / kTwoPi) * kTwoPi / m_dSpeedPulses;
    m_dNotchInput = m_dIntegrator * 100.0 / m_plant.rated_current;
    for (auto& q : m_notch) q.x1 = q.x2 = q.y1 = q.y2 = m_dNotchInput;
}

double ServoAxis::feedback_mm() const {
    // Rounding down gives steps of equal width on both sides of zero. The feedback trails the true
    // angle by less than one pulse, which is 0.1 um at 10 mm and 100000 pulses per turn.
    return std::floor(m_x[0] * m_dPosPulses / kTwoPi) * kTwoPi / m_dPosPulses * m_dMmPerRad;
}

void ServoAxis::set_servo_on(bool on) {
    // A repeated call must do nothing, since settling again would wipe the integrator and filters
    // of a moving axis.
    if (on == m_bServoOn) return;
    m_bServoOn = on;
    if (on) {
        // The holding brake releases as the loops take the load.
        settle_loops(feedback_mm());
    }
}

// Reads the droop from m_sig, so callers store this period's signals before calling.
void ServoAxis::update_control_words(double speed_cmd_rpm, double speed_fb_rpm, bool limited) {
    constexpr std::uint16_t kBit0 = 1u << 0, kBit1 = 1u << 1, kBit12 = 1u << 12;
    auto bit = [](bool b, int n) { return static_cast<std::uint16_t>(b ? 1u << n : 0u); };
    const bool on = m_bServoOn;
    const bool in_position = on && std::fabs(m_sig.droop) <= m_dInPosition;
    const bool moving = std::fabs(speed_fb_rpm) >= kZeroSpeedRpm;
    m_sig.control_out[0] = static_cast<std::uint16_t>((on ? kBit0 | kBit1 : 0) | (in_position ? kBit12 : 0));
    m_sig.control_out[1] = on && limited ? kBit12 : 0;
    m_sig.control_out[2] = moving ? 0 : kBit0;
    m_sig.control_out[3] = static_cast<std::uint16_t>(bit(moving && speed_fb_rpm > 0, 0) | bit(moving && speed_fb_rpm < 0, 1));
    m_sig.control_out[4] = static_cast<std::uint16_t>(bit(!on && moving, 0) | bit(!on && m_plant.gravity != 0, 1));
    m_sig.control_out[5] = bit(on && std::fabs(speed_cmd_rpm - speed_fb_rpm) <= kSpeedReachedRpm, 0);

    std::uint16_t notches = 0;
    for (int n = 0; n < 4; ++n) notches |= bit(m_bNotch[n], n);
    m_sig.control_in[0] = static_cast<std::uint16_t>(bit(on, 0) | bit(on, 1) | bit(m_bLimitSelected, 4));
    m_sig.control_in[1] = static_cast<std::uint16_t>(notches | bit(m_nLmcType == 2, 4) | bit(m_nLmcType == 3, 5));
    m_sig.control_in[2] = static_cast<std::uint16_t>(bit(m_injection[0] != 0, 0) | bit(m_injection[1] != 0, 1) |
                                                     bit(m_injection[2] != 0, 2));
    m_sig.control_in[3] = static_cast<std::uint16_t>(bit(m_dLeadZero > 0 && m_dLeadPole > 0, 0) |
                                                     bit(m_dFwd != 0, 1) | bit(m_dFfc != 0, 2));
    m_sig.control_in[4] = bit(m_bHighLimitBase, 0);
    m_sig.control_in[5] = static_cast<std::uint16_t>(bit(on && speed_cmd_rpm > 0, 0) | bit(on && speed_cmd_rpm < 0, 1));
}

// Servo off: the bridge carries no current; the dynamic brake and, with a
// weight on the axis, the holding brake act on the motor.
void ServoAxis::begin_servo_off_period(double cmd) {
    const double q = std::floor(m_x[0] * m_dSpeedPulses / kTwoPi) * kTwoPi / m_dSpeedPulses;
    m_period = Period{};
    m_period.command = cmd;
    m_period.speed_feedback = (q - m_dSpeedAnglePrev) / m_dPeriod;
    // Kept up to date while the servo is off, so the reported speed stays that of the coasting
    // motor.
    m_dSpeedAnglePrev = q;
}

double ServoAxis::servo_off_current_step() {
    const double cur2nm = m_plant.rated_current / 100.0 * m_plant.torque_constant;
    // The dynamic brake stops the free motor within some 20 ms.
    const double brake = total_inertia() * 50.0;  // Nm per rad/s
    // Cancels the gravity that load_torque puts on the load, so the weight does not drag the axis
    // down.
    const double hold = m_plant.gravity * cur2nm;
    m_dCurrent += m_dCurrentAlpha * (0.0 - m_dCurrent);  // the last current dies away
    m_dDelayed = 0;
    return m_dCurrent * cur2nm - brake * m_x[1] + hold;
}

void ServoAxis::end_servo_off_period() {
    follow_backlash();
    const double cmd = m_period.command;
    const double feedback = feedback_mm();
    m_dCmdPrev = cmd;
    m_dVelPrev = 0;
    m_sig.position_command = cmd;
    m_sig.position_feedback = feedback;
    m_sig.machine_position = m_dTable;
    m_sig.droop = cmd - feedback;
    m_sig.speed_command = 0;
    m_sig.speed_feedback = m_period.speed_feedback * kRpm;
    m_sig.current_command = 0;
    m_sig.current_feedback = m_dCurrent;
    update_control_words(0, m_sig.speed_feedback, false);
}

double ServoAxis::friction_step(double delta_mm) {
    const double fc = m_plant.coulomb;
    if (fc <= 0 || delta_mm == 0) return m_dFriction;
    // Dahl: the friction approaches the sliding value exponentially in distance.
    const double target = delta_mm > 0 ? fc : -fc;
    if (std::fabs(m_dFriction - target) < 1e-9 * fc) return m_dFriction;  // fully turned
    // A third of the distance as the decay length leaves exp(-3), about 5 %, of the swing after
    // the full distance: from -8 % the friction reaches about 7.2 %. The floor avoids a division
    // by zero.
    const double d0 = std::max(1e-9, m_plant.friction_distance / 3.0);
    m_dFriction = target + (m_dFriction - target) * std::exp(-std::fabs(delta_mm) / d0);
    return m_dFriction;
}

// One current-loop step of the mechanics under the motor torque [Nm], friction and gravity on the load.
void ServoAxis::step_mechanics(double motor_nm) {
    const double load_before = m_x[2];
    const double tl = load_torque();
    // Each row needs the whole old state, so the result is gathered apart and stored at once. The
    // friction used in this step is the one left by the step before.
    std::array<double, 4> next{};
    for (int r = 0; r < 4; ++r) {
        next[r] = m_phi[r * 4] * m_x[0] + m_phi[r * 4 + 1] * m_x[1] + m_phi[r * 4 + 2] * m_x[2] +
                  m_phi[r * 4 + 3] * m_x[3] + m_gm[r] * motor_nm + m_gl[r] * tl;
    }
    m_x = next;
    friction_step((m_x[2] - load_before) * m_dMmPerRad);
}

double ServoAxis::load_torque() const {
    const double cur2nm = m_plant.rated_current / 100.0 * m_plant.torque_constant;
    return -(m_dFriction + m_plant.gravity) * cur2nm;
}

void ServoAxis::follow_mechanics(const std::array<double, 4>& x) {
    const double load_before = m_x[2];
    m_x = x;
    friction_step((m_x[2] - load_before) * m_dMmPerRad);
}

// The table follows the load through the backlash.
void ServoAxis::follow_backlash() {
    // Inside the gap the table stays put. With 0.002 mm of backlash and the table at 1.000, a load
    // at 1.0005 moves nothing, and a load at 1.0015 pulls the table to 1.0005.
    const double load = m_x[2] * m_dMmPerRad, half = m_plant.backlash / 2;
    if (load - m_dTable > half) m_dTable = load - half;
    if (load - m_dTable < -half) m_dTable = load + half;
}

void ServoAxis::tick(double command_mm) {
    begin_period(command_mm);
    // The torque is computed before the mechanics move, and the steps together span exactly one
    // servo period.
    for (int sub = 0; sub < kCurrentSubSteps; ++sub) step_mechanics(current_step());
    end_period();
}

void ServoAxis::begin_period(double command_mm) {
    if (!m_bServoOn) {
        begin_servo_off_period(command_mm);
        return;
    }
    // The position excitation enters the droop but not vel and acc below, so the feed forwards do
    // not react to it.
    const double cmd = command_mm + m_injection[2];
    const double vel = (command_mm - m_dCmdPrev) / m_dPeriod;  // mm/s
    const double acc = (vel - m_dVelPrev) / m_dPeriod;
    m_dCmdPrev = command_mm;
    m_dVelPrev = vel;
    const double cur2nm = m_plant.rated_current / 100.0 * m_plant.torque_constant;
    const double to_pct = 100.0 / m_plant.rated_current;

    // Position loop.
    const double feedback = feedback_mm();
    const double e = cmd - feedback;
    double p = m_dPgn1 * e;
    if (m_dLeadZero > 0 && m_dLeadPole > 0) {
        m_dLead += m_dLeadAlpha * (e - m_dLead);
        // This blend equals r (s + zero) / (s + pole): gain 1 at rest and r for fast changes. With
        // a zero of 100 and a pole of 400 rad/s, r is 4, and a jump in the droop first acts almost
        // fourfold.
        const double r = m_dLeadPole / m_dLeadZero;
        p = m_dPgn1 * (r * e + (1 - r) * m_dLead);
    }
    const double w_ref = (p + m_dFwd * vel) / m_dMmPerRad + m_injection[1] / kRpm;

    // Lost motion: at reversals of the speed command, where the friction turns.
    const double speed = w_ref * m_dMmPerRad;  // mm/s
    // Below 0.001 mm/s there is no direction and the last one is kept, so stopping and going on
    // the same way is not a reversal. After settling the direction is 0, so the first move is none
    // either.
    const int dir = std::fabs(speed) > 1e-3 ? sign(speed) : 0;
    if (dir != 0 && m_nCmdDirection != 0 && dir != m_nCmdDirection && m_nLmcType == 2) {
        m_dIntegrator += dir * m_dLmc1 / to_pct;
    }
    if (dir != 0 && dir != m_nCmdDirection) m_dLmcDistance = 0;
    // Updated after both comparisons above, which need the old direction.
    if (dir != 0) m_nCmdDirection = dir;
    double lmc = 0;
    if (m_nLmcType == 3 && m_dLmc1 > 0 && m_nCmdDirection != 0) {
        // The friction model of the lost-motion fit: from -LMC1/2 at the
        // reversal it rises with the distance and the speed since, to LMC1/2.
        const double v = std::fabs(speed) / 1000.0;  // m/s
        m_dLmcDistance += v * m_dPeriod;             // m
        const double fc = m_dLmc1 / 2.0;
        // With LMC1 = 16, LMCk = 80 and LMCc = 0 the term starts near -8 %, crosses zero after
        // 0.01 mm and stays at 8 % from 0.02 mm on.
        lmc = m_nCmdDirection * std::min(m_dLmcVisc * v + m_dLmcStiff * m_dLmcDistance - fc, fc);
    }
    const double i_ff = m_dFfc * total_inertia() * acc / m_dMmPerRad / cur2nm;

    const double q = std::floor(m_x[0] * m_dSpeedPulses / kTwoPi) * kTwoPi / m_dSpeedPulses;
    // One pulse per period is the smallest speed seen: at 100000 pulses and 4500 periods per
    // second, 2.7 r/min.
    const double w_fb = (q - m_dSpeedAnglePrev) / m_dPeriod;
    m_dSpeedAnglePrev = q;
    const double ev = w_ref - w_fb;
    double i = (m_dKp * ev + m_dIntegrator) * to_pct;
    // Kept so that set_parameters can start a newly enabled notch at this level without a jump in
    // current.
    m_dNotchInput = i;
    for (int n = 0; n < 4; ++n) {
        if (m_bNotch[n]) i = m_notch[n].step(i);
    }
    const double raw = i + m_dTof + i_ff + lmc + m_injection[0];
    const double i_cmd = std::clamp(raw, -m_dLimit, m_dLimit);
    // An exact comparison is right here, as the clamp returns a value within range unchanged.
    const bool limited = raw != i_cmd;
    // No integration further into the limit.
    if (raw == i_cmd || sign(ev) != sign(raw)) m_dIntegrator += m_dKp * m_dIntegral * ev * m_dPeriod;

    // The current loop takes the period's command at its next step: the
    // velocity loop's own period is the loop's delay.
    m_dDelayed = i_cmd;
    m_period.command = cmd;
    m_period.feedback = feedback;
    m_period.droop = e;
    m_period.speed_reference = w_ref;
    m_period.speed_feedback = w_fb;
    m_period.current_command = i_cmd;
    m_period.limited = limited;
}

double ServoAxis::current_step() {
    // All three parts of a period test the servo state, so switch it between periods and not
    // within one.
    if (!m_bServoOn) return servo_off_current_step();
    const double cur2nm = m_plant.rated_current / 100.0 * m_plant.torque_constant;
    m_dCurrent += m_dCurrentAlpha * (m_dDelayed - m_dCurrent);
    // A default-constructed axis has an empty table, and the modulo below would divide by zero.
    if (m_plant.noise > 0 && !m_noise.empty()) {
        m_nNoise = (m_nNoise + m_nNoiseStride) % m_noise.size();
        m_dCurrent += m_plant.noise * m_noise[m_nNoise];
    }
    return m_dCurrent * cur2nm;
}

void ServoAxis::end_period() {
    if (!m_bServoOn) {
        end_servo_off_period();
        return;
    }
    follow_backlash();
    m_sig.position_command = m_period.command;
    // Position and speed feedback are those the loops used at the start of the period, while the
    // table position and the current are taken at its end.
    m_sig.position_feedback = m_period.feedback;
    m_sig.machine_position = m_dTable;
    m_sig.droop = m_period.droop;
    m_sig.speed_command = m_period.speed_reference * kRpm;
    m_sig.speed_feedback = m_period.speed_feedback * kRpm;
    m_sig.current_command = m_period.current_command;
    m_sig.current_feedback = m_dCurrent;
    update_control_words(m_sig.speed_command, m_sig.speed_feedback, m_period.limited);
}

int ServoAxis::adaptive_filter_frequency() {
    if (m_dResonance <= 0) return 0;
    // The spread is 1 % of the resonance, or 6.5 Hz at 650 Hz. Each call draws anew, so repeated
    // calls differ, but the current noise is not disturbed because its table is already filled.
    return static_cast<int>(std::lround(m_dResonance * (1 + 0.01 * m_normal(m_rng))));
}

namespace sv {

int number_of(const std::string& name) {
    static const std::map<std::string, int> numbers{
        {"PC1", PC1},   {"PC2", PC2},       {"PGN1", PGN1},     {"PGN2", PGN2}, {"VGN1", VGN1}, {"VIA", VIA},
        {"ILMT", ILMT}, {"FFC", FFC},       {"LMC1", LMC1},     {"INP", INP},   {"PIT", PIT},   {"RNG1", RNG1},
        {"RNG2", RNG2}, {"SSF1", SSF1},     {"TOF", TOF},       {"SSF2", SSF2}, {"SSF4", SSF4}, {"FHz1", FHz1},
        {"FHz2", FHz2}, {"VQJC", VQJC},     {"TLMT", TLMT},     {"SSF5", SSF5}, {"SSF6", SSF6}, {"LMCk", LMCk},
        {"LMCc", LMCc}, {"FHz4", FHz4},     {"FHz5", FHz5},     {"RNG1ex", RNG1ex}, {"RNG2ex", RNG2ex}};
    if (auto it = numbers.find(name); it != numbers.end()) return it->second;
    long long n = 0;
    // Numbers without a name in the table pass too: SV200 gives 200, while SV0 and SV70000 fall
    // outside the 16-bit range and give 0.
    if (name.size() > 2 && name.compare(0, 2, "SV") == 0 && parse_integer(name.substr(2), n) && n >= 1 && n <= 0xFFFF) {
        return static_cast<int>(n);
    }
    return 0;
}

}  // namespace sv
}  // namespace sim
