// host/model/graph_mode_state.h
#pragma once
#include "host/model/export.h"
#include "platform/object.h"
#include "platform/string.h"
#include "platform/types.h"

class CKVTCommonData;

// The graph mode as a state object: every mode-dependent decision of the
// document and the views is a virtual call on the current state.
class AXIOTUNE_API CKVTGraphModeState : public CObject {
public:
    CKVTGraphModeState();
    CKVTGraphModeState(const CKVTGraphModeState&) = delete;
    CKVTGraphModeState& operator=(const CKVTGraphModeState&) = delete;

    virtual bool IsTimeMode() const = 0;
    virtual bool IsXYMode() const = 0;
    virtual void ShowGraphSettingDlg(int graph) = 0;
    // Plots to allocate for a graph read from a file.
    virtual int GetReadPlotNum(int plotLines) const = 0;
    virtual bool CheckEnableMenu(UINT id) const = 0;
    virtual void OnDeleteGraph(int graph);
    virtual CString GetFileDlgFilter() const = 0;
    virtual void OnOpenFile(const CString& fileName) = 0;

    // Called by the document after it has read a file.
    void ExecOpenFile(const CString& fileName);

protected:
    CKVTCommonData* m_pCommonData;
};

class AXIOTUNE_API CKVTGraphModeStateXY : public CKVTGraphModeState {
public:
    static CKVTGraphModeStateXY& GetInstance();

    bool IsTimeMode() const override { return false; }
    bool IsXYMode() const override { return true; }
    void ShowGraphSettingDlg(int graph) override;
    int GetReadPlotNum(int plotLines) const override { return plotLines; }
    bool CheckEnableMenu(UINT id) const override;
    CString GetFileDlgFilter() const override;
    void OnOpenFile(const CString& fileName) override;
};

class AXIOTUNE_API CKVTGraphModeStateTime : public CKVTGraphModeState {
public:
    static CKVTGraphModeStateTime& GetInstance();

    bool IsTimeMode() const override { return true; }
    bool IsXYMode() const override { return false; }
    void ShowGraphSettingDlg(int graph) override;
    int GetReadPlotNum(int plotLines) const override;
    bool CheckEnableMenu(UINT id) const override;
    CString GetFileDlgFilter() const override;
    void OnOpenFile(const CString& fileName) override;
};
