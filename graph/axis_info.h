// graph/axis_info.h
#pragma once
#include <cstdio>

#include "graph/export.h"
#include "graph/grid_point.h"
#include "graph/label.h"
#include "graph/label_array.h"
#include "platform/containers.h"
#include "platform/string.h"
#include "platform/types.h"

namespace AxisStyle {
enum Dim : int { X = 0, Y = 1, Z = 2 };
}

namespace graph {
constexpr COLORREF kDefaultGridColor = 0x9B9B9B;
constexpr COLORREF kDecadeGridColor = 0x8C8C8C;
}  // namespace graph

using CGridPointArray = CArray<CGridPoint, const CGridPoint&>;

// One axis of a graph region: range, title, tick labels and grid lines.
// Regions regenerate labels and grid lines before every drawing, so the
// generators are functions of the range, the counts and the axis mode.
class GRAPH_API CAxisInfo {
public:
    CAxisInfo() { Init(AxisStyle::X); }
    explicit CAxisInfo(AxisStyle::Dim dim) { Init(dim); }
    CAxisInfo(const CAxisInfo& other) : CAxisInfo() { *this = other; }
    // Everything but the dimension.
    CAxisInfo& operator=(const CAxisInfo& other);
    virtual ~CAxisInfo();

    void Init(AxisStyle::Dim dim);
    // Like assignment, but tick labels are taken only when the source has any.
    void SetAxisInfo(const CAxisInfo& src);

    const double& GetMinValue() const { return m_dMin; }
    const double& GetMaxValue() const { return m_dMax; }
    void SetMinValue(const double& v) { m_dMin = v; }
    void SetMaxValue(const double& v) { m_dMax = v; }
    void DivMinValue(const double& v) { m_dMin /= v; }
    void DivMaxValue(const double& v) { m_dMax /= v; }
    void MulMinValue(const double& v) { m_dMin *= v; }
    void MulMaxValue(const double& v) { m_dMax *= v; }
    void AddMinValue(const double& v) { m_dMin += v; }
    void AddMaxValue(const double& v) { m_dMax += v; }
    double GetData() const { return m_dMax - m_dMin; }

    int GetExponent() const { return m_iExponent; }
    void SetExponent(int exponent) { m_iExponent = exponent; }
    void SetExponent(const CAxisInfo& other) { m_iExponent = other.m_iExponent; }
    int GetLabelNum() const { return m_iLabelNum; }
    void SetLabelNum(int n) { m_iLabelNum = n; }
    int GetGridNum() const { return m_iGridNum; }
    void SetGridNum(int n) { m_iGridNum = n; }
    int GetMakeLabelFlag() const { return m_bMakeLabel; }
    void SetMakeLabelFlag(int flag) { m_bMakeLabel = flag; }
    COLORREF GetGridColor() const { return m_crGrid; }
    AxisStyle::Dim GetDim() const { return m_Dim; }

    const CLabel& GetLabel() const { return m_Label; }
    CLabel& GetLabel() { return m_Label; }
    CString GetLabelText() const { return m_Label.GetText(); }
    void SetLabelText(const CString& text) { m_Label.SetText(text); }
    void CopyLabel(const CAxisInfo& other) { m_Label.CopyLabel(other.m_Label); }
    int ReadLabel(FILE* file) { return m_Label.ReadFile(file); }

    int GetLabelArraySize() const { return static_cast<int>(m_LabelArray.GetSize()); }
    // A copy of tick label i; an index outside raises CInvalidArgException.
    CLabel GetLabelArrayAt(int i) const { return m_LabelArray.GetAt(i); }
    void AddLabelArray(const CLabel& label) { m_LabelArray.AddSorted(label); }
    void LabelCheck() { m_LabelArray.LabelCheck(); }

    int GetGridArraySize() const { return static_cast<int>(m_GridArray.GetSize()); }
    CGridPoint GetGridArrayAt(int i) const { return m_GridArray.GetAt(i); }
    void AddGridArray(const CGridPoint& point);
    void SetGridColor(const LOGPEN& pen);

    // Grid lines between the ends of a linear axis.
    void SetGridArray();
    // Grid lines of a logarithmic axis, in the axis's own unit.
    void SetLogGridArray();
    // Tick labels; the four generators below do nothing unless the
    // label-generation flag is 1.
    void SetLabelArray();
    void SetLogLabelArray();
    void SetLabelArrayTimeMode();
    void SetStdLabelArrayXYMode();
    // The two labels 0 and 1 of a signal axis (flag not consulted).
    void SetLabelArraySig();

private:
    CLabel GetFormatedLabel(const CLabel& label, double value, int flag) const;
    void MakeEvenLabels(int flag);

    double m_dMin = 0.0;
    double m_dMax = 0.0;
    CLabel m_Label;
    CGridPointArray m_GridArray;
    int m_iExponent = 0;
    CLabelArray m_LabelArray;
    int m_iLabelNum = 5;
    int m_iGridNum = 10;
    int m_bMakeLabel = 1;
    COLORREF m_crGrid = graph::kDefaultGridColor;
    AxisStyle::Dim m_Dim = AxisStyle::X;
};

// The y, x and z axes the host keeps per graph.
class GRAPH_API CAxisInfoSet {
public:
    CAxisInfoSet() = default;
    CAxisInfoSet(const CAxisInfo& x, const CAxisInfo& y, const CAxisInfo& z);
    CAxisInfoSet(const CAxisInfoSet& other);
    CAxisInfoSet& operator=(const CAxisInfoSet& other);
    virtual ~CAxisInfoSet();

    CAxisInfo m_AxisY;
    CAxisInfo m_AxisX;
    CAxisInfo m_AxisZ;
    int m_bValid = 0;
};
