// sim/servo_axis.h
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sim/export.h"

// One servo axis of the simulated NC: the amplifier's loops and the physical
// plant they drive, stepped once per servo period.
//
// Position loop (at the servo period): droop e = command - feedback; a P gain
// PGN1 [1/s] with a lead from the zero PGN2 to the pole VQJC [rad/s] (both 0:
// plain P); the NC's velocity feed forward fwd_g [%] and the acceleration
// feed forward FFC [%] of the axis's inertia.
// Velocity loop, closed once per servo period as the drive reports its loop
// periods (every loop exponent 0): the speed fed back over the period, a PI
// with the proportional gain VGN1 / k x 0.4 [A per rad/s of motor speed] (k
// from RNG2 and RNG2ex, as the NC reports it) and the integral corner VIA / 10
// [rad/s];
// notch filters FHz1, FHz2, FHz4, FHz5 [Hz, 0 off] with depths from bits 1-3
// and 5-7 of SSF2 and SSF6 (0 deepest, d: 50 + 6.25 d % at the centre); the
// torque offset TOF [% of rated current]; lost-motion compensation; a limit at
// the amplifier's maximum current, lowered by ILMT and TLMT [%] when they are
// set. The current command so formed holds for the period; the current loop
// takes it at its next step and follows it at twice the servo rate as a
// first-order lag, and the mechanics are stepped at that rate.
// Lost motion: SSF1 bits 8-9 non-zero (type 2) steps the velocity integrator
// by LMC1 [%] in the new direction at every reversal of the speed command;
// SSF5 bit 1 (type 3) adds the friction model the lost-motion fit identifies
// instead: after each reversal of the speed command, in the new direction,
// min(10 LMCc |v| + 1e4 LMCk |dx| - LMC1/2, LMC1/2) [%], v [m/s] the commanded
// speed and dx [m] the distance since the reversal; no lasting viscous part.
// Plant: motor inertia and a load on a spring-damper (resonance and anti-
// resonance), viscous friction, Coulomb friction that reverses over a distance
// (a Dahl model), an optional constant gravity torque, backlash between the
// load and the table, and current noise from a seeded generator. The encoder
// quantises the motor angle to RNG2 (speed) and RNG1 (position) thousand
// pulses per turn; PIT [mm per screw turn], PC1:PC2 (motor to screw) scale it.
// Current-limit base: the amplifier's maximum current is the lower of its two
// bases (5456 units); SSF4 bit 6 selects the higher one (6138 units), which
// raises the maximum in that ratio. ILMT and TLMT lower it from there.
// Servo off (emergency stop): no torque from the current loop; the drive's
// dynamic brake (a torque against the motor speed) stops the motor, and on an
// axis with a gravity load the holding brake carries the weight. The encoders
// keep following the mechanics. Servo on again starts every loop afresh at
// the position where the mechanics stand.
namespace sim {

// Servo parameter numbers.
namespace sv {
constexpr int PC1 = 1, PC2 = 2, PGN1 = 3, PGN2 = 4, VGN1 = 5, VIA = 8, ILMT = 13, FFC = 15, LMC1 = 16, INP = 24,
              PIT = 18, RNG1 = 19, RNG2 = 20, SSF1 = 27, TOF = 32, SSF2 = 33, SSF4 = 35, FHz1 = 38, FHz2 = 46,
              VQJC = 57, TLMT = 60, SSF5 = 82, SSF6 = 83, LMCk = 85, LMCc = 86, FHz4 = 87, FHz5 = 88,
              RNG1ex = 117, RNG2ex = 118;
// A servo parameter's number from its name above or its "SV<number>" form; 0
// for any other text.
NCSIM_API int number_of(const std::string& name);
}  // namespace sv
// PIT when the machine gives none: a 10 mm screw.
constexpr int kDefaultPitch = 10;

struct PlantSpec {
    double motor_inertia = 0.0006;   // kg m^2
    double load_inertia = 0.0009;    // kg m^2, referred to the motor
    double resonance_hz = 650;       // 0: a rigid load
    double spring_damping = 0.03;    // damping ratio of the spring
    double rated_current = 10;       // A
    double torque_constant = 1.0;    // Nm/A
    double max_current = 300;        // the amplifier's maximum, % of rated
    double current_loop_hz = 1500;
    double coulomb = 8;              // % of rated current
    double viscous = 2;              // % of rated current per 1000 r/min
    double friction_distance = 0.005;  // mm over which the friction reverses
    double backlash = 0.002;         // mm
    double gravity = 0;              // % of rated current
    double noise = 0.05;             // % of rated current, rms
    unsigned seed = 1;
};

// What the amplifier reports and the sampled signals, in physical units.
struct ServoSignals {
    double position_command = 0;   // mm (degrees on a spindle)
    double position_feedback = 0;  // mm, from the position detector
    double machine_position = 0;   // mm, where the table is
    double droop = 0;              // mm
    double speed_command = 0;      // r/min of the motor
    double speed_feedback = 0;     // r/min
    double current_command = 0;    // % of rated current
    double current_feedback = 0;   // %
    // Control outputs of the amplifier (words 1 to 6): bit 12 of word 1 is
    // "in position" (droop within INP), of word 2 "current at its limit".
    // Word 1 bit 0 ready, bit 1 servo on; word 3 bit 0 zero speed (motor
    // below kZeroSpeedRpm); word 4 bit 0 turning forward, bit 1 backward;
    // word 5 bit 0 dynamic brake acting, bit 1 holding brake applied; word 6
    // bit 0 speed at its command (within kSpeedReachedRpm).
    std::array<std::uint16_t, 6> control_out{};
    // Control inputs, what the NC commands the amplifier (words 1 to 6): word 1
    // bit 0 ready on, bit 1 servo on, bit 4 current limit (ILMT, TLMT)
    // selected; word 2 bits 0-3 notch filters 1, 2, 4, 5 on, bit 4 lost-motion
    // compensation type 2, bit 5 type 3; word 3 bits 0-2 excitation added to
    // the current, speed, position command; word 4 bit 0 position-loop lead,
    // bit 1 velocity feed forward, bit 2 acceleration feed forward; word 5
    // bit 0 the higher current-limit base; word 6 bit 0 speed command
    // forward, bit 1 backward.
    std::array<std::uint16_t, 6> control_in{};
};

enum class Injection { current = 0, speed = 1, position = 2 };

class NCSIM_API ServoAxis {
public:
    // Steps of the current loop (and of the mechanics) in one servo period.
    static constexpr int kCurrentSubSteps = 2;
    static constexpr double kZeroSpeedRpm = 50;
    static constexpr double kSpeedReachedRpm = 50;
    // Current-limit bases (drive units) chosen by SSF4 bit 6.
    static constexpr int kLimitBaseLow = 5456, kLimitBaseHigh = 6138;

    ServoAxis() = default;
    ServoAxis(const PlantSpec& plant, double period_s);

    // The amplifier takes its parameters (by number); a parameter missing from
    // the map keeps its value. NC-side feed forward fwd_g [%].
    void set_parameters(const std::map<int, std::uint16_t>& servo, double fwd_g);
    // Places the axis at a position with every loop settled.
    void set_position(double mm);
    // One servo period with the interpolator's command [mm].
    void tick(double command_mm);
    // The same period in three parts, for mechanics stepped outside the axis
    // (a tandem pair, whose motors share one load): the position and
    // velocity loops, then per current-loop step the motor torque [Nm] the
    // current loop gives, the mechanics moved to their new state by the
    // caller (follow_mechanics), and last the period's signals.
    void begin_period(double command_mm);
    double current_step();
    void end_period();
    // The mechanics' state (motor angle, motor speed, load angle, load speed
    // in motor radians) and the torque [Nm] the load meets: friction and
    // gravity, referred to the motor.
    const std::array<double, 4>& mechanics() const { return m_x; }
    double load_torque() const;
    // The mechanics moved outside to a new state; the friction follows the
    // load's move.
    void follow_mechanics(const std::array<double, 4>& x);
    // The spring between motor and load [Nm/rad], its damper [Nm s/rad] and
    // the viscous friction on the load [Nm s/rad], referred to the motor.
    double spring() const { return m_dSpring; }
    double spring_damper() const { return m_dSpringDamper; }
    double viscous_friction() const { return m_dViscousFriction; }
    // An excitation added at a point of the loops, in that point's units
    // (% of rated current, r/min, mm), held until changed.
    void set_injection(Injection point, double value) { m_injection[static_cast<int>(point)] = value; }
    // Servo on or off (emergency stop). Switching on holds the position where
    // the motor stands: the next command should be that position.
    void set_servo_on(bool on);
    bool servo_on() const { return m_bServoOn; }

    const ServoSignals& signals() const { return m_sig; }
    const PlantSpec& plant() const { return m_plant; }
    // The resonance of the mechanics [Hz], 0 for a rigid load.
    double resonance_hz() const { return m_dResonance; }
    double anti_resonance_hz() const { return m_dAntiResonance; }
    double total_inertia() const { return m_plant.motor_inertia + m_plant.load_inertia; }
    double mm_per_rad() const { return m_dMmPerRad; }
    double period() const { return m_dPeriod; }  // s
    double speed_pulses() const { return m_dSpeedPulses; }  // per motor turn
    double proportional_gain() const { return m_dKp; }  // A per rad/s
    double current_limit() const { return m_dLimit; }   // %
    // The adaptive filter's estimate of the dominant resonance [Hz], with noise.
    int adaptive_filter_frequency();

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double step(double x);
    };
    void build_mechanics();
    void settle_loops(double command_mm);
    void begin_servo_off_period(double cmd);
    double servo_off_current_step();
    void end_servo_off_period();
    void step_mechanics(double motor_nm);
    void follow_backlash();
    double feedback_mm() const;
    void update_control_words(double speed_cmd_rpm, double speed_fb_rpm, bool limited);
    double friction_step(double load_mm_delta);

    PlantSpec m_plant;
    double m_dPeriod = 1.0 / 4500, m_dH = 1.0 / 9000;  // servo period, current-loop step
    // Mechanics over one current-loop step: x' = Phi x + Gm Tm + Gl Tl, x = (motor angle,
    // motor speed, load angle, load speed) in motor radians.
    std::array<double, 16> m_phi{};
    std::array<double, 4> m_gm{}, m_gl{}, m_x{};
    double m_dResonance = 0, m_dAntiResonance = 0;
    double m_dSpring = 0, m_dSpringDamper = 0, m_dViscousFriction = 0;

    // Parameters in working units.
    double m_dMmPerRad = 10.0 / (2 * 3.141592653589793);
    double m_dPosPulses = 1e5, m_dSpeedPulses = 1e5;  // per motor turn
    double m_dPgn1 = 33, m_dLeadZero = 0, m_dLeadPole = 0;
    double m_dKp = 0.5, m_dIntegral = 100;  // A/(rad/s), rad/s
    double m_dFfc = 0, m_dFwd = 0, m_dTof = 0, m_dLimit = 300;
    bool m_bHighLimitBase = false, m_bLimitSelected = false;
    bool m_bServoOn = true;
    double m_dInPosition = 0.01;  // mm
    int m_nLmcType = 0;
    double m_dLmc1 = 0, m_dLmcStiff = 0, m_dLmcVisc = 0;
    std::array<Biquad, 4> m_notch{};
    std::array<bool, 4> m_bNotch{};
    std::map<int, std::uint16_t> m_params;

    // What the loops gave in this period, for its signals at its end.
    struct Period {
        double command = 0, feedback = 0, droop = 0;  // mm
        double speed_reference = 0, speed_feedback = 0;  // rad/s
        double current_command = 0;                      // %
        bool limited = false;
    } m_period;
    // Loop state.
    double m_dCmdPrev = 0, m_dVelPrev = 0, m_dLead = 0;
    double m_dIntegrator = 0;        // A
    double m_dNotchInput = 0;        // %, the velocity loop's output
    double m_dDelayed = 0;           // % the current loop follows
    double m_dCurrent = 0;           // %
    double m_dSpeedAnglePrev = 0;    // quantised motor angle
    int m_nCmdDirection = 0;
    double m_dLmcDistance = 0;       // m moved since the last reversal of the speed command
    double m_dFriction = 0;          // %
    double m_dTable = 0;             // mm, table behind the backlash
    std::array<double, 3> m_injection{};
    ServoSignals m_sig;
    std::mt19937 m_rng;
    std::normal_distribution<double> m_normal{0.0, 1.0};
    // Current noise: a seeded table of normal samples, walked with a seeded stride.
    std::vector<float> m_noise;
    std::size_t m_nNoise = 0, m_nNoiseStride = 1;
    double m_dLeadAlpha = 0, m_dCurrentAlpha = 0;
};

}  // namespace sim
