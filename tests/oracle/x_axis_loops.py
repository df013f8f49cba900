#!/usr/bin/python3
"""The simulated default machine's X axis (sim/ncsim.ini, System1.Axis1) as the loop model
the simulator documents for a servo axis (sim/servo_axis.h), linear and rigid, written as
continuous transfer functions (numerator, denominator coefficients, highest power first):
  position loop  P(s) = PGN1 * (VQJC/PGN2) * (s + PGN2) / (s + VQJC)   [1/s]
  velocity loop  PI: Kp = VGN1 / RNG2 * 0.4 [A per rad/s], corner VIA / 10 [rad/s]
  current        one velocity sub-step of delay (Pade), first order at 1500 Hz
  mechanics      total inertia J = motor + load, torque constant Kt, viscous friction
  screw          PIT mm per motor turn
The position and the acceleration tunings' oracles import it; each adds the command of
its own test program and what it reads from the response.
"""
import numpy as np

VIA = 1000
RNG2 = 100
J = 0.0006 + 0.0009          # kg m^2
KT = 1.0                      # Nm/A
RATED = 10.0                  # A
VISCOUS = 2.0                 # % of rated current per 1000 r/min
CURRENT_HZ = 1500.0
PIT = 10.0                    # mm per motor turn
TICK = 1.0 / 4500             # servo period, s
SUB = TICK / 2                # velocity-loop sub-step
RAPID = 40000.0               # mm/min

MM_PER_RAD = PIT / (2 * np.pi)


def position_controller(pgn1, pgn2, vqjc):
    """Droop e [mm] -> speed reference w_ref [rad/s]."""
    return np.array([1.0, pgn2]) * pgn1 * vqjc / pgn2 / MM_PER_RAD, np.array([1.0, vqjc])


def velocity_pi(vgn1):
    """Speed error [rad/s] -> current command [A]: kp (s + ki) / s."""
    kp = vgn1 / RNG2 * 0.4
    ki = VIA / 10.0
    return np.array([kp, kp * ki]), np.array([1.0, 0.0])


def drive():
    """Current command [A] -> current [A]: the sub-step delay (Pade), the current loop."""
    d_num, d_den = np.array([-SUB / 2, 1.0]), np.array([SUB / 2, 1.0])
    wc = 2 * np.pi * CURRENT_HZ
    return np.polymul(d_num, [wc]), np.polymul(d_den, [1.0, wc])


def mechanics():
    """Torque [Nm] -> motor speed [rad/s]: the total inertia with its viscous friction."""
    b = VISCOUS / 100.0 * RATED * KT / (1000.0 * 2 * np.pi / 60.0)
    return np.array([1.0]), np.array([J, b])


def plant():
    """Current command [A] -> motor speed [rad/s]: the sub-step delay, the current loop, the mechanics."""
    g_num, g_den = drive()
    m_num, m_den = mechanics()
    return np.polymul(g_num, m_num) * KT, np.polymul(g_den, m_den)


def loops(pgn1, pgn2, vqjc, vgn1):
    """The closed loops from the command position [mm]:
    droop e, from the command; speed reference w_ref, from e; current command, from e."""
    pos_num, pos_den = position_controller(pgn1, pgn2, vqjc)
    pi_num, pi_den = velocity_pi(vgn1)
    plant_num, plant_den = plant()
    ol_v_num = np.polymul(pi_num, plant_num)
    ol_v_den = np.polymul(pi_den, plant_den)
    cl_v_den = np.polyadd(ol_v_den, ol_v_num)
    # Position: the closed velocity loop's speed -> angle (1/s) -> mm.
    g_num = np.polymul(pos_num, ol_v_num) * MM_PER_RAD
    g_den = np.polymul(np.polymul(pos_den, cl_v_den), [1.0, 0.0])
    droop = (g_den, np.polyadd(g_den, g_num))
    # Current command from the droop: C(s) * PI / (1 + PI * plant).
    current = (np.polymul(np.polymul(pos_num, pi_num), plant_den), np.polymul(pos_den, cl_v_den))
    return droop, (pos_num, pos_den), current


def load_torque_current(pgn1, pgn2, vqjc, vgn1):
    """A torque on the load [Nm] -> the current command [A] the loops answer it with, the command
    position standing still: L / (Js + b + Kt G L), L = PI (s + C MM) / s the controllers seen from
    the motor speed, G the drive. At rest it is 1 / Kt: the integral holds the torque."""
    pos_num, pos_den = position_controller(pgn1, pgn2, vqjc)
    pi_num, pi_den = velocity_pi(vgn1)
    g_num, g_den = drive()
    m_num, m_den = mechanics()
    l_num = np.polymul(pi_num, np.polyadd(np.polymul([1.0, 0.0], pos_den), pos_num * MM_PER_RAD))
    l_den = np.polymul(np.polymul(pi_den, [1.0, 0.0]), pos_den)
    num = np.polymul(np.polymul(l_num, g_den), m_num)
    den = np.polyadd(np.polymul(np.polymul(l_den, g_den), m_den), KT * np.polymul(np.polymul(g_num, l_num), m_num))
    return num, den

