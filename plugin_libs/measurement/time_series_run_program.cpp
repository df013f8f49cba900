#include "plugin_libs/measurement/time_series_run_program.h"

#include "matwrap/matrix.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/run_program.h"
#include "plugin_libs/measurement/checked_program.h"

namespace measure {

namespace {

// The configuration keeps the NC's set-up words and takes the block count
// (the sampling time index) from the caller.
constexpr int kConfigurationMode = 1;
constexpr int kFetchMode = 0;

}  // namespace

CTimeSeriesRunProgram::~CTimeSeriesRunProgram() = default;

int CTimeSeriesRunProgram::Failed(int result) {
    framework::CKVTIF& kvtif = framework::Kvtif();
    kvtif.KillTimerSmpDrawStatus();
    // An emergency stop or an NC alarm is the NC's answer, not a failed
    // communication: the measurement names it on the page and in its box.
    if (result != kRunEmergencyStop && result != kRunReset) kvtif.SendMsgNCConnectError();
    return result;
}

int CTimeSeriesRunProgram::Run(int item) {
    Write("<CMesRunProgram::Run>\n");
    if (CheckSettings() == 0) {
        Write("Ilegal parameter\n");
        return kMesBadSettings;
    }
    const int sendProgram = SendProgramSetting(item);
    CCheckedProgramFile sent;
    if (TakeProgram(sendProgram, sent) == 0) return kMesBadSettings;
    if (const int result = SetUpTargets(item, kConfigurationMode, false); result != 0) return Failed(result);
    ShowProgramStart();
    Write(m_sProgramPath + "\n");
    // The library copies the program to the NC before it waits for the run.
    if (const int result = framework::Kvtif().NcLoadProgramForTimeSeries(ProgramToLoad(sent), sendProgram, m_iStartKind,
                                                                         m_iEndKind, m_iCommonNo, m_sPlcDevice);
        result != 0) {
        return Failed(result);
    }
    if (m_iDebugMessages == 1) AfxMessageBox("MesRunProgram:Done");
    Write("</CMesRunProgram::Run>\n");
    return 0;
}

int CTimeSeriesRunProgram::GetData(CMatrix& raw) {
    if (const int result = FetchData(raw, kFetchMode); result != 0) return Failed(result);
    m_iSamplesObtained = raw.Col() > 0 ? raw.Col() : 0;
    return 0;
}

}  // namespace measure
