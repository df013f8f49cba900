// sim/tandem_pair.h
#pragma once
#include <array>

#include "sim/export.h"
#include "sim/servo_axis.h"

// A tandem pair: two servo axes whose motors drive one load, as the two ball
// screws of a gantry drive its beam. Each drive keeps its own loops, current
// and encoders and closes its velocity loop on its own motor's speed; the
// motors meet only through the load.
//
// Mechanics, stepped exactly at the current-loop step: each motor reaches the
// load through its own screw, the spring-damper of its axis's plant data
// (the spring that resonates at the axis's ResonanceHz with the axis's own
// motor and load inertia), and the load is one rigid body whose inertia is
// the sum of the two axes' load inertias (each the share its motor carries).
// The viscous friction, the Coulomb friction and the gravity of both axes act
// on that load. State in the master motor's radians for the load: the load's
// position referred to the slave's motor is that times the ratio of the two
// axes' millimetres per motor radian.
//
// Both drives take the master's position command: the NC moves the slave
// with its master.
namespace sim {

class NCSIM_API TandemPair {
public:
    TandemPair() = default;
    // The shared mechanics from both axes' plant data and gearing; again
    // whenever either axis takes new parameters.
    void build(const ServoAxis& master, const ServoAxis& slave);
    // One servo period of both drives with the master's command [mm].
    void tick(ServoAxis& master, ServoAxis& slave, double command_mm);
    // The load's inertia [kg m^2] referred to the master's motor.
    double load_inertia() const { return m_dLoadInertia; }

private:
    static constexpr int kStates = 6;  // motor angle and speed of each motor, load angle and speed
    static constexpr int kInputs = 3;  // both motor torques, the torque on the load
    void step_mechanics(ServoAxis& master, ServoAxis& slave, double master_nm, double slave_nm);

    std::array<double, kStates * kStates> m_phi{};
    std::array<double, kStates * kInputs> m_gamma{};
    double m_dRatio = 1;  // slave motor radians per master motor radian of the load
    double m_dLoadInertia = 0;
};

}  // namespace sim
