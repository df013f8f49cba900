// plugins/framebode/frame_bode_sheet.cpp
#include "plugins/framebode/frame_bode_sheet.h"

#include <cmath>
#include <cstdlib>

#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/bode_measurement/measurement_setup.h"
#include "plugins/framebode/strings.h"
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_libs/freq_response/tandem.h"

namespace framebode {

namespace {

using framework::Kvtif;
using framework::LoadText;

constexpr int kStateReady = 0;
// Serial axis numbers start at 0, so -1 cannot be mistaken for an axis.
constexpr int kNoAxis = -1;
constexpr int kInformationDouble = 3;
// The excitation amount is a peak-to-peak share; the M-sequence gain sets the peak.
constexpr double kPeakOfPeakToPeak = 0.5;

// A setting read with its default, the default written back when the key is
// missing (or, for a switch, holds another text than "1" or "0").
template <class T, class Get, class Put>
T ReadSetting(const framework::CKvtIniAccessor& ini, const char* section, const char* key, T fallback, Get get,
              Put put) {
    // The value counts only when the getter answers 1; any other answer leads to the fallback.
    T value{};
    if ((ini.*get)(section, key, value) == 1) return value;
    (ini.*put)(section, key, fallback);
    return fallback;
}

}  // namespace

CFrameBodeSheet::CFrameBodeSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                                 void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader) {}

CFrameBodeSheet::~CFrameBodeSheet() = default;

// --- start --------------------------------------------------------------------------

int CFrameBodeSheet::Prepare() {
    // Existing pages mean the sheet is already prepared, so a second call neither reads the NC
    // again nor adds the pages twice. A failure below returns before any page is added, so the
    // call can be repeated.
    if (GetPageCount() != 0) return 1;
    if (m_aTarget.LoadFromNc() == 0 || Kvtif().GetParamNames(m_asParamName) != 0) {
        framework::TextBox(framework::IDS_NC_LINK_FAILED, MB_OK | MB_ICONERROR);
        return 0;
    }
    m_aKept.assign(static_cast<std::size_t>(AxisCount()), KeptServoParams{});
    ReadSettings();
    AddPage(&m_SelectPage);
    AddPage(&m_ExecutePage);
    AddPage(&m_EndPage);
    return 1;
}

// The values are taken as they are read; limits are checked later by the job's setters, such as
// the rule that bandMin must lie below bandMax.
void CFrameBodeSheet::ReadSettings() {
    using A = framework::CKvtIniAccessor;
    const A ini;
    FrameBodeSettings& s = m_Settings;
    s.fontHeight = ReadSetting(ini, "GraphSetting", "FontHeight", 18, &A::GetInt, &A::WriteInt);
    s.showGraph = ReadSetting(ini, "CommonSetting", "ShowGraph", 1, &A::GetBool, &A::WriteBool);
    s.showWarningDialog = ReadSetting(ini, "CommonSetting", "ShowWarningDialog", 0, &A::GetBool, &A::WriteBool);
    s.samplingNumber = ReadSetting(ini, "MachFrequencyResponse", "SamplingNumber", 2048, &A::GetInt, &A::WriteInt);
    s.bandMin = ReadSetting(ini, "GraphSetting", "MachFrequencyBandMin", 10.0, &A::GetDouble, &A::WriteDouble);
    s.bandMax = ReadSetting(ini, "GraphSetting", "MachFrequencyBandMax", 2250.0, &A::GetDouble, &A::WriteDouble);
    s.peakThreshold = ReadSetting(ini, "MachFrequencyResponse", "PeakThreshold", -15.0, &A::GetDouble, &A::WriteDouble);
    s.borderValue = ReadSetting(ini, "MsigGain", "BorderValue", 0.2, &A::GetDouble, &A::WriteDouble);
}

// Returns 0 when tuning may start, -1 when the controller type cannot be read, and otherwise the
// number of the text just shown. Callers should therefore test for 0 and not for a particular
// failure.
int CFrameBodeSheet::CheckNc() {
    int controller = -1;
    if (framework::GetNcControllerType(controller) != 0) {
        AfxMessageBox("NCType Not Found", MB_OK | MB_ICONERROR);
        return -1;
    }
    const int off = framework::CheckTuningSwitches(controller);
    if (off != 0) framework::TextBox(static_cast<UINT>(off), MB_OK | MB_ICONERROR);
    return off;
}

INT_PTR CFrameBodeSheet::RunModal() {
    // Prepare goes first, and its failure skips CheckNc, so the user gets one message and not two.
    // The caller sees IDCANCEL, as if the sheet had been closed.
    if (Prepare() == 0 || CheckNc() != 0) return IDCANCEL;
    return DoModal();
}

// --- page flow --------------------------------------------------------------------------

int CFrameBodeSheet::OnNextPage() {
    // Only the selection page is handled here. From this point each way out returns -1, both for a
    // refusal and for success, where the page has already been changed by SetActivePage.
    if (GetActivePage() != &m_SelectPage) return 0;
    const int chosen = m_SelectPage.ChosenAxis();
    int system = 0, axis = 0;
    // The page gives a serial axis number, while the readiness check below needs the part system,
    // so the number is converted first.
    if (chosen < 0 || Kvtif().ConvertSerialAxisToSystemAxis(chosen, &system, &axis) != 0) {
        framework::TextBox(framework::IDS_NC_LINK_FAILED, MB_OK | MB_ICONERROR);
        return -1;
    }
    int state = -1;
    if (Kvtif().CheckTuningExecReady(system, 0, &state) != 0) {
        framework::TextBox(framework::IDS_NC_LINK_FAILED, MB_OK | MB_ICONERROR);
        return -1;
    }
    if (state != kStateReady) {
        // Systems count from 0 inside and from 1 in messages.
        framework::TextBox(framework::IDS_SET_MEMORY_MODE, MB_OK | MB_ICONERROR, system + 1);
        return -1;
    }
    if (m_SelectPage.CheckAmount() != 1) {
        framework::TextBox(IDS_BAD_AMOUNT, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    {
        CWaitCursor wait;
        // Must be stored before StartMeasurement, because SetGains reads the amount from this
        // member and not from the page.
        m_strAmount = m_SelectPage.AmountText();
        int controller = -1;
        if (framework::GetNcControllerType(controller) != 0) {
            AfxMessageBox("NCType Not Found", MB_OK);
            return -1;
        }
        const CString name = m_aTarget[chosen].m_strName;
        if (framework::CheckAmpConnection(chosen, name.GetString()) != 0) return -1;
        int slaveFlag = 0, master = kNoAxis, slave = kNoAxis;
        // For a chosen slave the flag is 1; master and slave both differ from kNoAxis only when
        // the axis belongs to a pair. Such a pair must also pass the drive type check.
        bodescan::FindTandemPair(AxisCount(), chosen, &slaveFlag, &master, &slave);
        if (master != kNoAxis && slave != kNoAxis && freqrsps::CheckDriveTypeForTandem() == 0) {
            framework::TextBox(framework::IDS_SYNCHRONOUS_AXIS, MB_OK | MB_ICONERROR, name.GetString());
            return -1;
        }
        const framework::CKvtIniAccessor ini;
        // Written only after the checks above have passed, so a refused axis or amount is not
        // remembered. The amount is kept per axis, for example under the key Axis2 for serial axis
        // 2.
        ini.WriteInt("Axis", "FrameBode_LastAxis", chosen);
        CString key;
        key.Format("Axis%d", chosen);
        ini.WriteString("MsignalAmplitude_FrameBode", key, m_strAmount);
        // Both indexes must be set before StartMeasurement, which reads them for the gains and for
        // the axis shown on the page.
        m_nChosenIndex = chosen;
        m_nSlaveIndex = slaveFlag == 1 ? chosen : kNoAxis;
        // A chosen slave is measured through its master. With master 0 and slave 1, choosing 1
        // starts target 0 with flag 1, while the page still names axis 1.
        StartMeasurement(slaveFlag == 1 ? master : chosen, slaveFlag);
    }
    // Set after StartMeasurement, which saves the servo parameters only while this is 0. Setting
    // it earlier would skip the save; leaving it at 0 would let a later start replace the kept
    // values.
    m_nSaved = 1;
    // Activating the page starts the run, so the job must already have been handed over by then.
    SetActivePage(&m_ExecutePage);
    return -1;
}

int CFrameBodeSheet::OnFinishPage() {
    EndDialog(IDCANCEL);
    return 0;
}

// --- servo parameters kept over the measurement ----------------------------------

int CFrameBodeSheet::SaveServoParams() {
    // A completed save is never repeated, so the values kept are those from before the first
    // measurement.
    if (m_nSaved != 0) return 1;
    m_aKept.assign(static_cast<std::size_t>(AxisCount()), KeptServoParams{});
    for (int a = 0; a < AxisCount(); ++a) {
        int system = 0, axis = 0;
        if (Kvtif().ConvertSerialAxisToSystemAxis(a, &system, &axis) != 0) return 0;
        KeptServoParams kept;
        for (int p = 0; p < kKeptParams; ++p) {
            if (Kvtif().ServoGetParameter(system, axis, kKeptParamNames[p], &kept.value[p]) != 0) return 0;
        }
        // An axis is marked and stored only after all its parameters were read. When a read fails,
        // the axes before it stay stored and can still be restored.
        kept.saved = 1;
        m_aKept[static_cast<std::size_t>(a)] = kept;
    }
    return 1;
}

// Returns 1 only if every kept value went back and 0 if any axis or write failed; the execution
// page shows an error box for anything but 1.
int CFrameBodeSheet::RestoreServoParams() {
    int result = 1;
    // Every kept value is tried: one the NC refuses does not keep the others from going back.
    for (int a = 0; a < AxisCount() && a < static_cast<int>(m_aKept.size()); ++a) {
        const KeptServoParams& kept = m_aKept[static_cast<std::size_t>(a)];
        // An axis that was not saved holds no real values, and writing them would overwrite its
        // parameters on the NC.
        if (kept.saved != 1) continue;
        int system = 0, axis = 0;
        if (Kvtif().ConvertSerialAxisToSystemAxis(a, &system, &axis) != 0) {
            result = 0;
            continue;
        }
        for (int p = 0; p < kKeptParams; ++p) {
            if (!framework::CheckedWrite(framework::ServoParameter(system, axis, kKeptParamNames[p]), kept.value[p]))
                result = 0;
        }
    }
    return result;
}

// --- the measurement -----------------------------------------------------------------

void CFrameBodeSheet::SetGains(CWrapFrameBode& job, int chosen) const {
    const double amount = std::atoi(m_strAmount.GetString());
    int tandem = 0;
    framework::IsTandemAxis(AxisCount(), chosen, 1, tandem);
    if (tandem == 1) {
        int flag = 0, master = kNoAxis, slave = kNoAxis, masterGain = 0, slaveGain = 0;
        double speed = 0.0;
        bodescan::FindTandemPair(AxisCount(), chosen, &flag, &master, &slave);
        if (freqrsps::CConvMsigGainUnit::CurrentPercentToVelocity(chosen, amount, &speed) == 1 &&
            freqrsps::CConvMsigGainUnit::VelocityToMsigGain(master, speed, &masterGain) == 1 &&
            freqrsps::CConvMsigGainUnit::VelocityToMsigGain(slave, speed, &slaveGain) == 1) {
            // Reached only when all three conversions succeed, so the pair is set together or not
            // at all.
            job.SetMSignalGains(masterGain, slaveGain, 1);
        }
    } else {
        int chosenSystem = 0, chosenAxis = 0;
        double current = 0.0;
        if (Kvtif().ConvertSerialAxisToSystemAxis(chosen, &chosenSystem, &chosenAxis) == 0 &&
            Kvtif().GetInformation(chosenSystem, chosenAxis, "CURRENT_CONVERSION_CONST", &current,
                                   kInformationDouble) == 0 &&
            current > 0.0) {
            // Truncation rounds down, so the gain does not exceed the requested share: an amount
            // of 25 with a constant of 0.3 gives 41.67 and is set as 41.
            job.SetMSignalGain(static_cast<int>(std::trunc(amount / current * kPeakOfPeakToPeak)));
        }
    }
}

// Builds the job and hands it to the execution page, which starts it when it becomes active. Here
// target is the axis measured, which for a chosen slave is its master.
void CFrameBodeSheet::StartMeasurement(int target, int slaveFlag) {
    auto job = std::make_unique<CWrapFrameBode>();
    job->SetDrawGraph(&framework::PluginFrame().GetDrawGraph());
    job->SetShowGraph(m_Settings.showGraph);
    job->SetShowWarningDialog(m_Settings.showWarningDialog);
    job->SetFontHeight(m_Settings.fontHeight);
    int system = 0, axis = 0;
    bool converted = Kvtif().ConvertSerialAxisToSystemAxis(target, &system, &axis) == 0;
    if (converted) job->SetTarget(system, axis, slaveFlag);
    // The parameters have to be read before the run begins, as the execution page writes them back
    // after a failed or cancelled measurement.
    if (m_nSaved == 0) SaveServoParams();

    // The chosen axis's partner when the user chose the slave: its serial
    // number may lie in another part system than the target's.
    int paramSystem = system, paramAxis = axis;
    // The velocity constant must come from the slave in this case, so the lookup replaces the
    // target's system and axis. Without a partner the settings below are skipped.
    if (slaveFlag == 1 && freqrsps::FindTandemPartner(target, &paramSystem, &paramAxis) == 0) converted = false;
    double k = 0.0;
    // Without a usable conversion constant nothing is set, and the run ends with bad settings.
    if (converted && Kvtif().GetVelocityConversionConst(paramSystem, paramAxis, &k) == 1 && k > 0.0 &&
        job->SetVelocityConversionConst(k) == 1) {
        // The amount was entered for the chosen axis, so the gains start from that axis and not
        // from the master being measured.
        SetGains(*job, m_nChosenIndex >= 0 ? m_nChosenIndex : target);
        job->SetFrequencyBand(m_Settings.bandMin, m_Settings.bandMax);
        job->SetSamplingNumber(m_Settings.samplingNumber);
        job->SetPeakThreshold(m_Settings.peakThreshold);
    }
    // Ownership of the job passes to the page here, so the job pointer must not be used
    // afterwards.
    m_ExecutePage.SetJob(std::move(job), slaveFlag == 1 ? m_nSlaveIndex : target);
}

}  // namespace framebode
