// host/model/common_data.h
#pragma once
#include <cstdio>

#include "host/model/axis_set_info.h"
#include "host/model/export.h"
#include "host/model/graph_setting_info.h"
#include "host/model/pixel_point.h"
#include "host/model/sampling_time_data.h"
#include "platform/object.h"
#include "platform/string.h"
#include "platform/types.h"

class C2PointCursorDrawer;
class CDC;
class CGraphData;
class CGraphInfo;
class CKVTDrawSettingData;
class CKVTGraphModeState;
class COneDrawSettingItem;
class CQVDrawSettingMng;
class CQVLocalTempData;
class CTextViewData;
class CWaveBaseInfo;

// The host's common data: the one object through which the host, Graph, the
// NC interface library and the measurement plug-ins share the state of the
// graph area. Graph reaches the pixel-point cache as the first member and
// copies the time-axis setting, so the member order is part of the class.
class AXIOTUNE_API CKVTCommonData : public CObject {
public:
    CKVTCommonData(const CKVTCommonData&) = delete;
    CKVTCommonData& operator=(const CKVTCommonData&) = delete;
    ~CKVTCommonData() override;

    static CKVTCommonData m_lpcKvtCommData;
    static CKVTCommonData& GetInstatnce() { return m_lpcKvtCommData; }

    void Initialize(CTextViewData* textViewData);

    // Graph mode: 0 XY, 1 time, anything else no mode.
    bool ChangeGraphMode(int mode);
    CKVTGraphModeState* GetCurrentGraphMode() const { return m_pGraphModeState; }
    bool IsTimeMode() const;
    bool IsXYMode() const;
    bool CheckEnableMenu(UINT id) const;

    // Pages of the time graph (1 to 4) and their plot slots.
    void SetActiveGraphViewPages(int page);
    int GetActiveGraphViewPages() const { return m_iActivePage; }
    void GetPlotIndexFromActivePages(int& first, int& last) const;
    static void GetPlotIndexFromActivePages(int page, int& first, int& last);
    int ConvertTextViewIndexToPlotIndex(int row) const;
    static int GetGraphNoFromIndex(int slot) { return slot / model::kSlotsPerPage; }
    bool GetActivePageSelectedWaveNo(int& slot) const;
    void ChangeSelectedWave(int slot, int page);

    void GetAxisXSetInfo(CQVAxisXSetInfo& setting) const { setting = m_AxisXSetInfo; }
    void SetAxisXSetInfo(const CQVAxisXSetInfo& setting);
    bool GetAxisYSetInfo(int slot, CQVAxisYSetInfo& setting) const;
    bool SetAxisYSetInfo(int slot, const CQVAxisYSetInfo& setting);
    void GetWaveBaseInfo(int slot, CWaveBaseInfo& info) const;
    bool GetSettingItem(int slot, COneDrawSettingItem& item) const;
    CString GetGraphTitleStr() const;
    bool IsCtrlInOutType(int slot) const;
    CString GetUnitStr(int slot) const;
    bool GetTempFileReadGraphData(CGraphData& data) const;
    void SetDefaultDroopReturn(int slot);

    CQVSamplingTimeData GetSamplTimeData() const { return m_SamplTimeData; }
    void SetSamplTimeData(const CQVSamplingTimeData& data) { m_SamplTimeData = data; }
    CQVGraphSettingInfo GetGraphSetInfo() const { return m_GraphSetInfo; }
    void SetGraphSetInfo(const CQVGraphSettingInfo& info) { m_GraphSetInfo = info; }
    void InitGraphSettingData() { m_GraphSetInfo.Initialize(); }
    void UpdateGraphSetInfo(const CQVGraphSettingInfo& info);

    CString GetGraphFileName() const { return m_strGraphFileName; }
    CString GetFilePath() const { return m_strFilePath; }
    void SetFilePath(const CString& path) { m_strFilePath = path; }
    int IsAutoScale() const { return m_iAutoScale; }
    void SetAutoScale(int flag) { m_iAutoScale = flag; }
    void SetInitSettingDataFlg(int flag) { m_iInitSettingDataFlg = flag; }
    int GetAutoDispState() const { return m_iAutoDispState; }
    void SetAutoDispState(int state) { m_iAutoDispState = state; }

    CPixelPointGraphDataMng& GetPixelDataMngRef() { return m_PixelDataMng; }
    CQVDrawSettingMng& GetDrawSettingMng() { return *m_pDrawSetMng; }
    CQVLocalTempData& GetTempDataMng() { return *m_pLocalTempData; }
    C2PointCursorDrawer& Get2PointCursorDrawer() { return *m_p2PCursorDrawer; }
    CTextViewData* GetTextViewData() const { return m_pTextViewData; }

    bool Is2PCursor() const;
    void Redraw2PCursor(CDC* dc);

    // The NC program the NC interface library loaded for processing.
    void SetProcessingProgramName(const char* name);
    // Copies the name and its terminator into a buffer of 640 bytes; false,
    // with the buffer untouched, when there is no name.
    BOOL GetProcessingProgramName(char* buffer) const;
    // The same for a buffer of size bytes; a longer name is cut, never
    // splitting a double-byte character.
    BOOL GetProcessingProgramName(char* buffer, int size) const;
    CString GetProcessingProgramName() const { return m_strProcessingProgramName; }
    void ClearProcessingProgramName() { m_strProcessingProgramName.Empty(); }

    CString GetLabelFont();
    CString GetTextViewFont() const;
    double SetPrintScale(int a, int b, int c, int d);
    double GetDrawScale() const;

    void SetGraphInfoInDoc(const CGraphInfo& graph);
    void SetDefaultAxisInfo();
    void UpdateTextView();
    void InitAxisSettingData();

    BOOL WriteKvtFile(FILE* file) const;
    BOOL ReadKvtFile(FILE* file);
    // The time-mode blocks in their order into the given settings; true
    // when every block was read.
    static bool ReadTimeBlocks(FILE* file, CQVAxisXSetInfo& axisX, CKVTDrawSettingData& draw,
                               CQVGraphSettingInfo& colours, CQVSamplingTimeData& time);

    void OnDeleteGraph(int graph, int refresh);
    void OnOpenFile(const CString& fileName);
    void OnExecMeasurement(int refresh, int autoScale, double span);

    // Buffer size the NC interface library passes for the program name.
    static constexpr int kProgramNameBuffer = 640;

    CPixelPointGraphDataMng m_PixelDataMng;
    C2PointCursorDrawer* m_p2PCursorDrawer;
    CKVTGraphModeState* m_pGraphModeState;
    int m_iActivePage = 1;
    CTextViewData* m_pTextViewData = nullptr;
    CQVDrawSettingMng* m_pDrawSetMng;
    CQVLocalTempData* m_pLocalTempData;
    CString m_strGraphFileName;
    CString m_strFilePath;
    CQVAxisXSetInfo m_AxisXSetInfo;
    CQVSamplingTimeData m_SamplTimeData;
    CQVGraphSettingInfo m_GraphSetInfo;
    CString m_strProcessingProgramName;
    CString m_strLabelFont;
    double m_dPrintScale = 0.0;
    int m_iInitSettingDataFlg = 1;
    int m_iAutoScale = 1;
    DWORD m_dwLanguage;
    int m_iAutoDispState = 0;

private:
    CKVTCommonData();
};
