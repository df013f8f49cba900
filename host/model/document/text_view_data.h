// host/model/document/text_view_data.h
#pragma once
#include "host/model/export.h"
#include "platform/containers.h"
#include "platform/string.h"
#include "platform/types.h"

class CGraphInfo;

namespace document {

// What the text-view data asks of the document and the common data: the
// active page, the draw settings of a slot and the document's graph 0.
class AXIOTUNE_API TextViewSource {
public:
    virtual ~TextViewSource();
    virtual int GetActivePage() const = 0;  // 1 to 4
    virtual bool IsCtrlInOutType(int slot) const = 0;
    virtual LONG GetConvTypeID(int slot) const = 0;
    // The draw settings' detailed text display.
    virtual int IsDispMinMax() const = 0;
    // The document's graph 0; null when the document holds no graph.
    virtual const CGraphInfo* GetGraph0() const = 0;
};

constexpr int kTextSlots = 32;
constexpr int kSlotsPerPage = 8;
constexpr LONG kConvNone = 1;
constexpr LONG kConvDifference = 2;

}  // namespace document

// One row of the text view's table: the texts of one plot slot, each with
// its label, and the selected flag.
struct tagTEXT_VIEW_WAVE_DATA {
    CString strWaveNo;
    CString strUnit;
    CString strLabel;
    CString strConv;
    CString strData1;
    CString strData2;
    CString strMax;
    CString strMin;
    CString strPeakToPeak;
    CString strOneDiv;
    CString strValA;
    CString strValB;
    CString strAverage;
    CString strRms;
    int bSelected = 0;
};

// The text of the text view in the time mode: header texts, one row per plot
// slot and the lines built from them for the active page.
class AXIOTUNE_API CTextViewData {
public:
    CTextViewData();
    CTextViewData(const CTextViewData&) = delete;
    CTextViewData& operator=(const CTextViewData&) = delete;
    virtual ~CTextViewData();

    // The owning document hands itself over once it is built.
    void SetDocument(document::TextViewSource* source) { m_pSource = source; }

    void SetGraphTitle(const CString& title);
    void SetPageRange(int page);
    void SetCursorATime(double t);
    void SetCursorBTime(double t);
    void SetCursorDiffTime(double dt);
    void SetFrequency(double f);

    void SetWaveNo(int i, int n);
    void SetWaveUnit(int i, const CString& unit);
    void SetWaveLabel(int i, const CString& name);
    void SetConvName(int i, const CString& name);
    void SetData1Name(int i, const CString& name);
    void SetData2Name(int i, const CString& name);
    void SetValA(int i, double v);
    void SetValB(int i, double v);
    void SetMaxWithTime(int i, double v, double t);
    void SetMinWithTime(int i, double v, double t);
    void SetMax(int i, double v);
    void SetMin(int i, double v);
    void SetPeakToPeak(int i, double v);
    void SetAverage(int i, double v);
    void SetRms(int i, double v);
    void SetOneDivValue(int i, double v);
    void SetWaveSelected(int i, int flag);

    void BuildLines(long page);
    int GetLineCount() const { return static_cast<int>(m_Lines.GetSize()); }
    void GetLine(int n, CString& out) const;
    int GetLineWave(int n) const;
    void GetAllText(CString& out) const;
    BOOL GetSelectedWave(int& slot) const;
    COLORREF GetSelectedWaveColor() const;
    int GetFirstSelectedLine() const { return m_iFirstSelLine; }
    int GetLastSelectedLine() const { return m_iLastSelLine; }

    void SelectWave(int slot, int page);
    BOOL SelectWaveAtLine(int line);

    void ClearAll();
    void ClearKeepSelection();
    void ResetCursorValues();

    const tagTEXT_VIEW_WAVE_DATA& GetRow(int i) const { return m_Rows.GetAt(i); }

private:
    static bool IsRow(int i) { return static_cast<unsigned>(i) < document::kTextSlots; }
    int ActivePage() const;
    bool IsCtrl(int i) const;
    // The seven measured columns are written only for an ordinary wave with
    // the detailed display on.
    bool ShowsMeasured(int i) const;
    void AddLine(const CString& line, int wave);
    void SetCursorValue(int i, CString tagTEXT_VIEW_WAVE_DATA::*column, UINT label, double v);
    void SetMeasured(int i, CString tagTEXT_VIEW_WAVE_DATA::*column, const CString& text);

    document::TextViewSource* m_pSource = nullptr;
    CStringArray m_Lines;
    CArray<int, int> m_LineWaves;
    CString m_strGraphTitle;
    CString m_strPageRange;
    CString m_strCursorATime;
    CString m_strCursorBTime;
    CString m_strCursorDiff;
    CString m_strFrequency;
    CArray<tagTEXT_VIEW_WAVE_DATA, const tagTEXT_VIEW_WAVE_DATA&> m_Rows;
    int m_iFirstSelLine = -1;
    int m_iLastSelLine = -1;
};
