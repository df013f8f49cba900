// plugin_libs/bode_measurement/measurement_setup.h
#pragma once
#include "plugin_libs/bode_measurement/measurement_run.h"

class CDrawGraph;

// The set-up that turns the user's choice of axis and excitation amount into
// the settings of the measurement: its settings from KVT.ini, the target
// (the master of a tandem pair), the gains of the target and its partner, the
// band and the minimum amplitude.
namespace bodescan {

// The pair of serial axis c among count axes: slave flag 1 when c is the slave;
// master and slave -1 when c is in no pair. The result of the last partner read.
int FindTandemPair(int count, int c, int* slaveFlag, int* master, int* slave);

// The axis count of the NC (AXISNUM), 0 when it cannot be read.
int AxisCount();

// Gain of an excitation: trunc(amplitude / vgn1 / currentPP x amount), 0 when it cannot be formed.
int ExcitationGain(double amplitude, int vgn1, int currentPP, int amount);

class MeasurementSetup {
public:
    // Reads the settings with their defaults, writing back the missing switches and count; always 1.
    int ReadSettings();
    // The target of the measurement in the run block and the procedure.
    void SetTarget(int system, int axis, const char* name, int slaveFlag);
    // 1 when 0 < minimum < maximum: set on the engine and copied into the procedure.
    int SetFrequencyBand(double minimum, double maximum);
    // The measurement's settings for serial axis a: 1, or 0 when the axis's
    // constants, VGN1 or the stored excitation record do not allow a gain.
    int SetFreqRspsInfo(int a, const char* targetName);

    CDrawGraph* m_pDrawGraph = nullptr;
    int m_nTargetSerial = 0;
    int m_nAmount = 0;             // twice the percentage of the stall current
    int m_nStoredAmplitude = 0;    // amplitude x VGN1 of the excitation-level search
    double m_dVelocityPP = 0.0;
    int m_nCurrentPP = 0;          // % of the stall current
    MeasurementRun m_Run;
    int m_nShowGraph = 1;
    int m_nShowWarningDialog = 0;
    int m_nSamplingNumber = 2048;
    double m_dBandMin = 10.0;
    double m_dBandMax = 2250.0;
    double m_dBorderValue = 0.2;
    double m_dPeakThreshold = -15.0;

private:
    int TandemGains(int a, int partner, int* gainA, int* gainP) const;
    int ApplyBandAndPoints();
};

}  // namespace bodescan
