// plugin_libs/bode_measurement/measurement_setup.cpp
#include "plugin_libs/bode_measurement/measurement_setup.h"

#include <cmath>
#include <cstdlib>

#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_libs/freq_response/adjust_info_ary_freq.h"
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_libs/freq_response/engine_log.h"

namespace bodescan {
namespace {

using framework::Kvtif;
using freqrsps::CConvMsigGainUnit;
using freqrsps::kLogError;
using freqrsps::kLogInfo;
using freqrsps::LogCall;
using freqrsps::LogEnd;
using freqrsps::LogResult;
using freqrsps::Utf8;

// Turns a chosen serial axis and an excitation amount into the settings of one measurement.
// ReadSettings fills the members from the ini file; SetFreqRspsInfo then looks up the tandem pair,
// sets the target, derives the gains from the stored excitation record and ends with
// ApplyBandAndPoints, which hands band and sample count to the engine. Without ReadSettings the
// member defaults apply. The record members have to be filled before SetFreqRspsInfo, which
// refuses values that are not positive. Settings go into the run block step by step, so it is
// ready to use only after a result of 1.
constexpr int kItemRoom = 32;
constexpr int kNoAxis = -1;

// A "1" or "0" switch; anything else is replaced by the default.
int read_switch(const freqrsps::CFreqIniAccessor& ini, const char* section, const char* key, int fallback) {
    CString text;
    // The result can be ignored: for a missing key the string holds "NotFound", which matches
    // neither switch value and so leads to the default.
    ini.GetString(section, key, text);
    if (text == "1" || text == "0") return text == "1" ? 1 : 0;
    CString value;
    value.Format("%d", fallback);
    // Writing the default back gives the file a valid entry, which the next read accepts.
    ini.WriteString(section, key, value);
    return fallback;
}

// Unlike the switches, a missing key writes nothing to the file and leaves the member at the value
// it had, at first its default from the class.
void read_real(const freqrsps::CFreqIniAccessor& ini, const char* section, const char* key, double& value) {
    double read = 0.0;
    if (ini.GetDouble(section, key, read) == 1) value = read;
}

}  // namespace

int AxisCount() {
    char text[kItemRoom] = {};
    return Kvtif().NcGetInformation("AXISNUM", text, 0) == 0 ? std::atoi(text) : 0;
}

// Each axis names its partner by a serial number counted from 1, so value 4 means serial axis 3.
// The scan goes upwards and stops at the first entry that involves c: when another axis names c, c
// is the slave; when c's own entry comes first, c is the master. If both axes of a pair name each
// other, the lower serial number is therefore the master. With axis 1 naming 4, c = 3 gives master
// 1 and slave 3.
int FindTandemPair(int count, int c, int* slaveFlag, int* master, int* slave) {
    *slaveFlag = 0;
    *master = kNoAxis;
    *slave = kNoAxis;
    int status = 0;
    for (int v = 0; v < count; ++v) {
        char text[kItemRoom] = {};
        status = Kvtif().NcGetInformation("TANDEM_AXISNUM", text, v);
        const int value = status == 0 ? std::atoi(text) : 0;
        // An axis without a partner, or one whose entry cannot be read, is passed over and the
        // scan goes on.
        if (value <= 0) continue;
        if (value == c + 1) {
            *slaveFlag = 1;
            *master = v;
            *slave = c;
            break;
        }
        if (v == c) {
            *master = c;
            *slave = value - 1;
            break;
        }
    }
    return status;
}

// The double amplitude keeps the whole chain in floating point; only the end result is cut. 3000 /
// 100 / 60 x 40 gives 30, 0.5 and then 20, where integer division would already have dropped the
// 0.5 to 0.
int ExcitationGain(double amplitude, int vgn1, int currentPP, int amount) {
    if (vgn1 <= 0 || currentPP <= 0) return 0;
    return static_cast<int>(std::trunc(amplitude / vgn1 / currentPP * amount));
}

int MeasurementSetup::ReadSettings() {
    LogCall(Utf8(u8"INIファイルから初期値を読み込み"));
    const freqrsps::CFreqIniAccessor ini;
    m_nShowGraph = read_switch(ini, "CommonSetting", "ShowGraph", 1);
    m_nShowWarningDialog = read_switch(ini, "CommonSetting", "ShowWarningDialog", 0);
    int points = 0;
    // GetInt takes digits only, so a sign or other text also leads to 2048 and its write-back. A
    // plain 0 is accepted here and skipped later by ApplyBandAndPoints.
    if (ini.GetInt("FrequencyResponse", "SamplingNumber", points) == 1) {
        m_nSamplingNumber = points;
    } else {
        m_nSamplingNumber = 2048;
        ini.WriteString("FrequencyResponse", "SamplingNumber", "2048");
    }
    read_real(ini, "GraphSetting", "FrequencyBandMin", m_dBandMin);
    read_real(ini, "GraphSetting", "FrequencyBandMax", m_dBandMax);
    read_real(ini, "FrequencyResponse", "PeakThreshold", m_dPeakThreshold);
    read_real(ini, "MsigGain", "BorderValue", m_dBorderValue);
    LogEnd();
    return 1;
}

// The position loop and the procedure must get the same system and axis, or the loop fixed would
// not be that of the axis measured. The name may belong to the other axis of a pair: it is the one
// the user chose.
void MeasurementSetup::SetTarget(int system, int axis, const char* name, int slaveFlag) {
    LogResult(kLogInfo, Utf8(u8"調整対象を設定します. 系統=%d 軸=%d(CFreqRsps)"), system, axis);
    m_Run.m_PositionLoop.m_nSystem = system;
    m_Run.m_PositionLoop.m_nAxis = axis;
    CBodeScan& b = m_Run.m_BodeScan;
    b.m_nSystem = system;
    b.m_nAxis = axis;
    b.m_strAxisName = name;
    b.m_nSlaveData = slaveFlag;
}

int MeasurementSetup::SetFrequencyBand(double minimum, double maximum) {
    // The negated form also refuses a NaN, for which each comparison is false.
    if (!(0.0 < minimum && minimum < maximum)) return 0;
    CBodeScan& b = m_Run.m_BodeScan;
    // The engine is asked first, so a band it refuses leaves the procedure's copy as it was and
    // the two stay in step.
    if (b.m_FreqRsps.SetFrequencyBand(minimum, maximum) != 1) return 0;
    b.m_dBandMin = minimum;
    b.m_dBandMax = maximum;
    return 1;
}

int MeasurementSetup::ApplyBandAndPoints() {
    // A refused band is no failure here: the band set before stays in force.
    SetFrequencyBand(m_dBandMin, m_dBandMax);
    if (m_nSamplingNumber > 0) m_Run.m_BodeScan.m_FreqRsps.SetSamplingNumber(m_nSamplingNumber);
    return 1;
}

// The outputs may be half written when the result is 0, so the caller copies them only after a 1.
int MeasurementSetup::TandemGains(int a, int partner, int* gainA, int* gainP) const {
    int system = 0, axis = 0, vgn1 = 0;
    if (Kvtif().ConvertSerialAxisToSystemAxis(a, &system, &axis) != 0) return 0;
    if (Kvtif().ServoGetParameter(system, axis, "VGN1", &vgn1) != 0 || vgn1 <= 0) return 0;
    *gainA = ExcitationGain(m_nStoredAmplitude, vgn1, m_nCurrentPP, m_nAmount);
    // The same excitation in the partner's units: percent of a's stall current, speed, partner units.
    int percent = 0, units = 0;
    double speed = 0.0;
    if (CConvMsigGainUnit::MsigAmplitudeToCurrentPercent(a, m_nStoredAmplitude, &percent) != 1) return 0;
    if (CConvMsigGainUnit::CurrentPercentToVelocity(a, percent, &speed) != 1) return 0;
    // This value goes into ExcitationGain with 1 in the place of VGN1, so unlike the first gain it
    // is not divided by a VGN1.
    if (CConvMsigGainUnit::VelocityToInternalUnit(partner, speed, &units) != 1) return 0;
    *gainP = ExcitationGain(units, 1, m_nCurrentPP, m_nAmount);
    // A gain cut to 0 on either axis fails the pair, since both have to be excited.
    return *gainA > 0 && *gainP > 0 ? 1 : 0;
}

int MeasurementSetup::SetFreqRspsInfo(int a, const char* targetName) {
    LogCall(Utf8(u8"BodeScan情報設定"));
    const int count = AxisCount();
    int slaveFlag = 0, master = kNoAxis, slave = kNoAxis;
    FindTandemPair(count, a, &slaveFlag, &master, &slave);
    const bool paired = master != kNoAxis && slave != kNoAxis;
    // A record without a measured excitation cannot scale one: each of its values divides or scales the gain.
    if (m_nStoredAmplitude <= 0 || !(m_dVelocityPP > 0.0) || m_nCurrentPP <= 0) {
        LogResult(kLogError, Utf8(u8"加振信号設定の記録が不正です."));
        LogEnd();
        return 0;
    }
    // A chosen slave is measured through its master; the slave flag and the name passed to
    // SetTarget keep the user's choice.
    m_nTargetSerial = slaveFlag == 1 ? master : a;
    int system = 0, axis = 0;
    if (Kvtif().ConvertSerialAxisToSystemAxis(m_nTargetSerial, &system, &axis) != 0) {
        LogEnd();
        return 0;
    }
    SetTarget(system, axis, targetName, slaveFlag);
    CBodeScan& b = m_Run.m_BodeScan;
    b.m_pDrawGraph = m_pDrawGraph;
    b.m_nShowGraph = m_nShowGraph;
    b.m_nShowWarningDialog = m_nShowWarningDialog;
    b.m_FreqRsps.SetDebug(m_nShowWarningDialog);
    // With the default border value 0.2 and a recorded velocity of 0.5 the minimum amplitude is
    // 0.1.
    const double minimum = m_dBorderValue * m_dVelocityPP;
    if (b.m_FreqRsps.SetMinAmplitude(minimum) == 1) b.m_dMinAmplitude = minimum;
    b.m_dPeakThreshold = m_dPeakThreshold;
    // These are the chosen axis's own numbers, which differ from the target's when a slave was
    // chosen; the conversion constant and the VGN1 of a single axis are read with them.
    int aSystem = 0, aAxis = 0;
    double k = 0.0;
    if (Kvtif().ConvertSerialAxisToSystemAxis(a, &aSystem, &aAxis) != 0 ||
        freqrsps::GetVelocityConversionConst(aSystem, aAxis, &k) != 1 || b.m_FreqRsps.SetVelocityConversionConst(k) != 1) {
        LogEnd();
        return 0;
    }
    // Stays 0 unless one of the branches below gets as far as ApplyBandAndPoints.
    int result = 0;
    if (paired) {
        int gainA = 0, gainP = 0;
        const int partner = a == master ? slave : master;
        if (TandemGains(a, partner, &gainA, &gainP) == 1) {
            b.m_nMasterGain = gainA;
            b.m_nSlaveGain = gainP;
            b.m_nTandemExcitation = 1;
            result = ApplyBandAndPoints();
        }
    } else {
        int vgn1 = 0;
        if (Kvtif().ServoGetParameter(aSystem, aAxis, "VGN1", &vgn1) == 0 && vgn1 > 0) {
            const int gain = ExcitationGain(m_nStoredAmplitude, vgn1, m_nCurrentPP, m_nAmount);
            if (gain > 0) b.m_nMasterGain = gain;
            // Clears the flag that an earlier set-up for a tandem pair may have left in the same
            // object.
            b.m_nTandemExcitation = 0;
            result = ApplyBandAndPoints();
        }
    }
    LogEnd();
    return result;
}

}  // namespace bodescan
