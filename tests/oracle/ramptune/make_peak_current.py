#!/usr/bin/python3
"""Peak current command of the simulated X axis against its rapid time constant.

The axis is the default machine's X in the rigid loop model of ../x_axis_loops.py, with
its own gains (PGN1 33, VGN1 180).

The command is what the interpolator makes of the generated measuring program
(G00 X300., G04 X0, G00 X-300., G04 X0 at the rapid feed, after interpolation): every
rapid move passes the moving average of the linear time constant G0tL (G0t1 is 0 on X,
a moving average of one period) and starts once the filter has settled after the move
before it (the exact stop ahead of every G00; G04 X0 adds no time). The return's
acceleration therefore follows the first move's deceleration at once: one pulse of
acceleration twice the time constant long, which carries the largest current about
where the axis turns.

The current command is the velocity loop's output in % of the rated current (the unit
the NC samples it in, and of the 300 % limit MAX_CURRENT_ORG) as the sum of two
responses of the loops: to the command, and to the Coulomb friction on the load. The
friction is a torque of 8 % of the rated current against the load's motion that turns
over a few micrometres of travel (a Dahl model, distance FrictionDistance / 3), laid on
the friction-free motion. The loops' integral holds it while the axis runs, so up to
about 20 ms, where the current's largest magnitude comes at the end of the first
move's deceleration before the axis has turned, the peak is lowered by the friction's
share: the friction helps that deceleration. Above, the peak comes just after the
axis has turned, where the friction opposes the return (the bend of the curve near
20 ms). (An earlier version of this script added the share instead, which put
the peaks 16 points of the rated current high and the target crossing near 20 ms.)

The NC records the current command once every 16/9 ms (eight servo periods); which
servo period a record falls on against the motion is not known, so the sampled peak
is taken for each of the eight phases and the mean of those is given ("sampled"),
with the continuous peak beside it.

Left out: the resonance (it moves the peak by about 1 % at most), the noise, the
current limit (the simulator saturates at 300 %, so the model reads high below about
12 ms), the quantisation of the speed feedback (one pulse of the 100 000 per turn in
a velocity sub-step is 4 % of current through VGN1: the sampled peaks scatter by a
few % around the model's) and the loops' running in steps (the simulator's position
loop steps once per servo period and its velocity loop twice; its peaks read some 2 to
3 % below the continuous loops', which puts its target crossing under 1 ms below this
model's).

Output: one line per time constant, "G0tL [ms] sampled peak [%] continuous peak [%]",
then the time constant at which the sampled peak equals the acceleration tuning's
default target (80 % of the 300 % limit), interpolated linearly between the two
neighbouring lines.
"""
import os
import sys

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x_axis_loops import KT, MM_PER_RAD, RAPID, RATED, TICK, load_torque_current, loops  # noqa: E402

PGN1, PGN2, VQJC = 33, 88, 198
VGN1 = 180
COULOMB = 8.0                 # % of rated current
FRICTION_DISTANCE = 0.005     # mm over which the friction turns (sim/ncsim.ini)
STROKE = 300.0                # mm
LIMIT = 300.0                 # % of rated current
TARGET = 0.80 * LIMIT
RECORD_TICKS = 8              # servo periods per recorded value (16/9 ms)
TIME_CONSTANTS = range(5, 41)  # ms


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


def friction(position):
    """Coulomb friction [% of rated current] along the load's path [mm]: it turns
    towards the sliding value exponentially in the distance travelled."""
    d0 = FRICTION_DISTANCE / 3.0
    out = np.zeros(position.size)
    f = 0.0
    for n in range(1, position.size):
        dx = position[n] - position[n - 1]
        if dx != 0.0:
            target = COULOMB if dx > 0 else -COULOMB
            f = target + (f - target) * np.exp(-abs(dx) / d0)
        out[n] = f
    return out


def current(tc_ms):
    """Current command [% of rated current] per servo tick."""
    cmd = command(tc_ms / 1000.0)
    t = np.arange(cmd.size) * TICK
    (e_num, e_den), _, (i_num, i_den) = loops(PGN1, PGN2, VQJC, VGN1)
    _, e, _ = signal.lsim((e_num, e_den), cmd, t)
    _, i_cmd, _ = signal.lsim((i_num, i_den), e, t)
    load = cmd - e                              # mm, the rigid axis follows the motor
    torque = friction(load) / 100.0 * RATED * KT  # Nm
    _, i_fric, _ = signal.lsim(load_torque_current(PGN1, PGN2, VQJC, VGN1), torque, t)
    return (i_cmd + i_fric) / RATED * 100.0


def peaks(tc_ms):
    """The mean over the recording phases of the sampled peak, and the continuous peak."""
    magnitude = np.abs(current(tc_ms))
    sampled = [magnitude[phase::RECORD_TICKS].max() for phase in range(RECORD_TICKS)]
    return float(np.mean(sampled)), float(magnitude.max())


def main():
    print("# G0tL [ms] sampled peak current command [%] continuous peak [%], "
          "simulated X axis, after-interpolation G0")
    rows = [(tc,) + peaks(tc) for tc in TIME_CONSTANTS]
    for tc, sampled, continuous in rows:
        print("%d %.2f %.2f" % (tc, sampled, continuous))
    for (t0, p0, _), (t1, p1, _) in zip(rows, rows[1:]):
        if p0 >= TARGET > p1:
            print("# target %.1f %% reached at G0tL" % TARGET)
            print("target %.2f" % (t0 + (p0 - TARGET) / (p0 - p1) * (t1 - t0)))


if __name__ == "__main__":
    main()
