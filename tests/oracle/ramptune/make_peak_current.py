#!/usr/bin/python3
"""Peak current command of the simulated X axis against its rapid time constant.

The axis is the default machine's X (sim/ncsim.ini, System1.Axis1), written as the
servo model the simulator documents (sim/servo_axis.h), linear and rigid:
  position loop  P(s) = PGN1 * (VQJC/PGN2) * (s + PGN2) / (s + VQJC)   [1/s]
  velocity loop  PI: Kp = VGN1 / RNG2 * 0.4 [A per rad/s], corner VIA / 10 [rad/s]
  current        one velocity sub-step of delay (Pade), first order at 1500 Hz
  mechanics      total inertia J = motor + load, torque constant Kt, viscous friction
  screw          PIT mm per motor turn
The command is the interpolator's after-interpolation rapid traverse of the
generated time-constant program (G00 X300. and back at the rapid feed) through
the moving average of the linear time constant G0tL (G0t1 is 0 on X), the
return starting when the filter has settled after the first move. The
current command is the velocity loop's output in % of the rated current; the
Coulomb friction adds its share once the axis moves (the integral holds it
during the acceleration). The resonance, quantisation and noise are left out.

Output: one line per time constant, "G0tL [ms] peak [%]", then the time constant
at which the peak equals the acceleration tuning's default target (80 % of the
300 % limit), interpolated linearly between the two neighbouring lines.
"""
import numpy as np
from scipy import signal

PGN1, PGN2, VQJC = 33, 88, 198
VGN1 = 180
VIA = 1000
RNG2 = 100
J = 0.0006 + 0.0009          # kg m^2
KT = 1.0                      # Nm/A
RATED = 10.0                  # A
COULOMB = 8.0                 # % of rated current
VISCOUS = 2.0                 # % of rated current per 1000 r/min
CURRENT_HZ = 1500.0
PIT = 10.0                    # mm per motor turn
TICK = 1.0 / 4500             # servo period, s
SUB = TICK / 2                # velocity-loop sub-step
RAPID = 40000.0               # mm/min
STROKE = 300.0                # mm
LIMIT = 300.0                 # % of rated current
TARGET = 0.80 * LIMIT
TIME_CONSTANTS = range(5, 41)  # ms

MM_PER_RAD = PIT / (2 * np.pi)


def command(tc):
    """Command position [mm] per servo tick.

    A rapid move starts once the filter has settled after the one before (the
    exact stop ahead of every G00): its input then has stood still for k - 1
    ticks, so the return's acceleration follows the stop's deceleration at once.
    """
    speed = RAPID / 60.0 * TICK          # mm per tick
    n_move = int(round(STROKE / speed))
    rest = int(round(0.1 / TICK))
    k = max(1, int(round(tc / TICK)))
    steps = np.concatenate([np.zeros(rest), np.full(n_move, speed), np.zeros(k - 1),
                            np.full(n_move, -speed), np.zeros(rest)])
    steps = np.convolve(steps, np.ones(k) / k)
    steps = np.concatenate([steps, np.zeros(int(round(0.2 / TICK)))])
    return np.cumsum(steps)


def loops():
    pos_num = np.array([1.0, PGN2]) * PGN1 * VQJC / PGN2 / MM_PER_RAD
    pos_den = np.array([1.0, VQJC])
    kp = VGN1 / RNG2 * 0.4
    ki = VIA / 10.0
    pi_num = np.array([kp, kp * ki])
    pi_den = np.array([1.0, 0.0])
    d_num = np.array([-SUB / 2, 1.0])
    d_den = np.array([SUB / 2, 1.0])
    wc = 2 * np.pi * CURRENT_HZ
    c_num = np.array([wc])
    c_den = np.array([1.0, wc])
    b = VISCOUS / 100.0 * RATED * KT / (1000.0 * 2 * np.pi / 60.0)
    m_num = np.array([KT])
    m_den = np.array([J, b])
    # Plant seen by the current command: delay, current loop, mechanics.
    plant_num = np.polymul(np.polymul(d_num, c_num), m_num)
    plant_den = np.polymul(np.polymul(d_den, c_den), m_den)
    ol_v_num = np.polymul(pi_num, plant_num)
    ol_v_den = np.polymul(pi_den, plant_den)
    cl_v_den = np.polyadd(ol_v_den, ol_v_num)
    # Position loop closed around the velocity loop: droop e from the command.
    g_num = np.polymul(pos_num, ol_v_num) * MM_PER_RAD
    g_den = np.polymul(np.polymul(pos_den, cl_v_den), [1.0, 0.0])
    e_num, e_den = g_den, np.polyadd(g_den, g_num)
    # Current command from the droop: C(s) * PI / (1 + PI * plant).
    i_num = np.polymul(np.polymul(pos_num, pi_num), plant_den)
    i_den = np.polymul(pos_den, cl_v_den)
    return (e_num, e_den), (i_num, i_den)


def peak(tc_ms):
    cmd = command(tc_ms / 1000.0)
    t = np.arange(cmd.size) * TICK
    (e_num, e_den), (i_num, i_den) = loops()
    _, e, _ = signal.lsim((e_num, e_den), cmd, t)
    _, i, _ = signal.lsim((i_num, i_den), e, t)
    return np.abs(i).max() / RATED * 100.0 + COULOMB


def main():
    print("# G0tL [ms] peak current command [%], simulated X axis, after-interpolation G0")
    rows = [(tc, peak(tc)) for tc in TIME_CONSTANTS]
    for tc, p in rows:
        print("%d %.2f" % (tc, p))
    for (t0, p0), (t1, p1) in zip(rows, rows[1:]):
        if p0 >= TARGET > p1:
            print("# target %.1f %% reached at G0tL" % TARGET)
            print("target %.2f" % (t0 + (p0 - TARGET) / (p0 - p1) * (t1 - t0)))


if __name__ == "__main__":
    main()
