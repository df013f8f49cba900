// sim/tandem_pair.cpp
#include "sim/tandem_pair.h"

#include "sim/matrix_exp.h"

namespace sim {

namespace {
constexpr int kAugmented = 9;  // the states and the inputs held over the step
// Indices of the state.
constexpr int kMasterAngle = 0, kMasterSpeed = 1, kSlaveAngle = 2, kSlaveSpeed = 3, kLoadAngle = 4, kLoadSpeed = 5;
// The inputs follow the six states without a gap: build() cuts the matrix at that column, and
// step_mechanics() fills its vectors in this same order.
constexpr int kMasterTorque = 6, kSlaveTorque = 7, kLoadTorque = 8;
}  // namespace

void TandemPair::build(const ServoAxis& master, const ServoAxis& slave) {
    // With 2 mm/rad on the master and 1 mm/rad on the slave n is 2: the slave's motor turns 2 rad
    // while the master's turns 1.
    const double n = master.mm_per_rad() / slave.mm_per_rad();
    const double jm1 = master.plant().motor_inertia, jm2 = slave.plant().motor_inertia;
    const double k1 = master.spring(), k2 = slave.spring();
    const double c1 = master.spring_damper(), c2 = slave.spring_damper();
    // Inertia and damping refer to the master by n squared, once for the speed and once for the
    // torque: with n = 2 a slave load of 0.01 counts as 0.04.
    const double jl = master.plant().load_inertia + slave.plant().load_inertia * n * n;
    const double b = master.viscous_friction() + slave.viscous_friction() * n * n;
    m_dRatio = n;
    m_dLoadInertia = jl;

    // Rows are the rates of change of the states. The three input rows stay zero, which holds the
    // torques constant over the step.
    SquareMatrix<kAugmented> m{};
    auto at = [&](int i, int j) -> double& { return m[static_cast<std::size_t>(i * kAugmented + j)]; };
    at(kMasterAngle, kMasterSpeed) = 1;
    at(kMasterSpeed, kMasterAngle) = -k1 / jm1;
    at(kMasterSpeed, kMasterSpeed) = -c1 / jm1;
    at(kMasterSpeed, kLoadAngle) = k1 / jm1;
    at(kMasterSpeed, kLoadSpeed) = c1 / jm1;
    at(kMasterSpeed, kMasterTorque) = 1 / jm1;
    at(kSlaveAngle, kSlaveSpeed) = 1;
    at(kSlaveSpeed, kSlaveAngle) = -k2 / jm2;
    at(kSlaveSpeed, kSlaveSpeed) = -c2 / jm2;
    // The slave's spring is stretched by n times the load angle less its motor angle, hence one n
    // here and n squared in the load's own row.
    at(kSlaveSpeed, kLoadAngle) = n * k2 / jm2;
    at(kSlaveSpeed, kLoadSpeed) = n * c2 / jm2;
    at(kSlaveSpeed, kSlaveTorque) = 1 / jm2;
    at(kLoadAngle, kLoadSpeed) = 1;
    at(kLoadSpeed, kMasterAngle) = k1 / jl;
    at(kLoadSpeed, kMasterSpeed) = c1 / jl;
    at(kLoadSpeed, kSlaveAngle) = n * k2 / jl;
    at(kLoadSpeed, kSlaveSpeed) = n * c2 / jl;
    at(kLoadSpeed, kLoadAngle) = -(k1 + n * n * k2) / jl;
    at(kLoadSpeed, kLoadSpeed) = -(c1 + n * n * c2 + b) / jl;
    at(kLoadSpeed, kLoadTorque) = 1 / jl;
    // One step is one current-loop substep. Only the master's period is read, and it serves for
    // both axes.
    const double h = master.period() / ServoAxis::kCurrentSubSteps;
    for (double& v : m) v *= h;
    const SquareMatrix<kAugmented> e = expm<kAugmented>(m);
    // The top six rows of the exponential hold the state transition on the left and the effect of
    // the held inputs on the right; the input rows carry nothing new.
    for (int i = 0; i < kStates; ++i) {
        for (int j = 0; j < kStates; ++j) m_phi[static_cast<std::size_t>(i * kStates + j)] = e[static_cast<std::size_t>(i * kAugmented + j)];
        for (int j = 0; j < kInputs; ++j) {
            m_gamma[static_cast<std::size_t>(i * kInputs + j)] = e[static_cast<std::size_t>(i * kAugmented + kStates + j)];
        }
    }
}

void TandemPair::tick(ServoAxis& master, ServoAxis& slave, double command_mm) {
    master.begin_period(command_mm);
    slave.begin_period(command_mm);
    // Both torques are taken before the shared mechanics move, so neither drive runs ahead of the
    // other within a substep. build() must have run: with the matrices still zero, a step would
    // set every angle and speed to zero.
    for (int sub = 0; sub < ServoAxis::kCurrentSubSteps; ++sub) {
        const double master_nm = master.current_step();
        const double slave_nm = slave.current_step();
        step_mechanics(master, slave, master_nm, slave_nm);
    }
    master.end_period();
    slave.end_period();
}

void TandemPair::step_mechanics(ServoAxis& master, ServoAxis& slave, double master_nm, double slave_nm) {
    const auto& a = master.mechanics();
    const auto& b = slave.mechanics();
    // The load is read from the master alone; the slave's copy is derived from it after each step,
    // so the two cannot drift apart.
    const std::array<double, kStates> x{a[0], a[1], b[0], b[1], a[2], a[3]};
    // A torque on the slave's side acts n times as strongly at the master: 3 Nm with n = 2 adds 6
    // Nm.
    const std::array<double, kInputs> u{master_nm, slave_nm, master.load_torque() + m_dRatio * slave.load_torque()};
    std::array<double, kStates> next{};
    for (std::size_t r = 0; r < kStates; ++r) {
        double v = 0;
        for (std::size_t j = 0; j < kStates; ++j) v += m_phi[r * kStates + j] * x[j];
        for (std::size_t j = 0; j < kInputs; ++j) v += m_gamma[r * kInputs + j] * u[j];
        next[r] = v;
    }
    master.follow_mechanics({next[kMasterAngle], next[kMasterSpeed], next[kLoadAngle], next[kLoadSpeed]});
    // The slave gets the load in its own motor's radians: 1.5 rad at the master is 3 rad here with
    // n = 2.
    slave.follow_mechanics({next[kSlaveAngle], next[kSlaveSpeed], m_dRatio * next[kLoadAngle], m_dRatio * next[kLoadSpeed]});
}

}  // namespace sim
