// plugins/rigidthread/rigid_thread_measurement.cpp
#include "plugins/rigidthread/rigid_thread_measurement.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graph/draw_graph.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/measurement/mes_run_program.h"
#include "plugin_libs/measurement/samp_item_info.h"
#include "plugins/rigidthread/strings.h"

namespace rigidthread {

namespace {

constexpr int kNoSpindleConfigured = -5;
constexpr double kInchInMillimetres = 25.4;
constexpr double kMillimetreInInches = 0.03937007874015748;
// Positions come in metres and spindle angles in degrees / 1000.
constexpr double kPerThousand = 1000.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kDegreesPerTurn = 360.0;
constexpr double kWiden = 1.05;
constexpr double kNarrow = 0.95;
constexpr int kGridLines = 10;
constexpr COLORREF kGridColour = RGB(255, 255, 100);
constexpr COLORREF kErrorColour = RGB(0, 0, 255);
constexpr COLORREF kTappingColour = RGB(255, 0, 0);
constexpr COLORREF kTextColour = RGB(0, 0, 0);
constexpr int kErrorGraph = 0;
constexpr int kSpeedGraph = 1;

// The range of a graph widened by 5 % away from 0 on either side.
void Widen(double& low, double& high) {
    high *= high > 0.0 ? kWiden : kNarrow;
    low *= low > 0.0 ? kNarrow : kWiden;
}

double RowMin(const CMatrix& m) { return m.Col() > 0 ? m.GetMin(0) : 0.0; }
double RowMax(const CMatrix& m) { return m.Col() > 0 ? m.GetMax(0) : 0.0; }

LOGPEN SolidPen(COLORREF colour) {
    LOGPEN pen;
    pen.lopnStyle = PS_SOLID;
    pen.lopnWidth.x = 1;
    pen.lopnColor = colour;
    return pen;
}

void SetAxis(CAxisInfo& axis, double low, double high, int exponent, const CString& label) {
    axis.SetMinValue(low);
    axis.SetMaxValue(high);
    axis.SetExponent(exponent);
    axis.SetGridNum(kGridLines);
    axis.SetLabelNum(kGridLines);
    axis.SetLabelText(label);
    axis.SetGridColor(SolidPen(kGridColour));
}

}  // namespace

namespace {

// A number written without a decimal point counts in the least input increment.
constexpr double kLeastIncrementMm = 0.001;

// One address word of a program outside its comments; a word after a comma
// (",R1": synchronous tapping) is marked, as it is no address of its own.
struct ProgramWord {
    char letter = 0;
    double value = 0.0;
    bool point = false;
    bool comma = false;
    int block = 0;
    double length() const { return point ? value : value * kLeastIncrementMm; }
};

std::vector<ProgramWord> program_words(const std::string& text) {
    std::vector<ProgramWord> words;
    int depth = 0;  // inside a comment
    int block = 0;
    bool comma = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c == '\n' || c == ';') ++block;
        if (depth > 0) continue;
        if (c == ',') comma = true;
        if (!std::isalpha(static_cast<unsigned char>(c))) continue;
        std::size_t end = i + 1;
        if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
        const std::string number = text.substr(i + 1, end - i - 1);
        if (number.find_first_of("0123456789") != std::string::npos) {
            ProgramWord w;
            w.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            w.value = std::atof(number.c_str());
            w.point = number.find('.') != std::string::npos;
            w.comma = comma;
            w.block = block;
            words.push_back(w);
        }
        comma = false;
        i = end - 1;
    }
    return words;
}

bool is_code(double value, double code) { return std::fabs(value - code) < 1e-6; }

// +1 or -1 for a tapping cycle's G code, 0 for any other code.
int tapping_rotation_of(double code) {
    if (is_code(code, 84.0) || is_code(code, 88.0)) return 1;
    if (is_code(code, 74.0) || is_code(code, 84.1) || is_code(code, 88.1)) return -1;
    return 0;
}

constexpr int kXyPlane = 17, kZxPlane = 18, kYzPlane = 19;

// The letter of the axis a tapping cycle taps along: on a lathe the cycle's
// own (G88 and G88.1 tap into the side, along X; the others along Z), on a
// machining centre the axis normal to the plane.
char tapping_axis_letter(double cycle, int plane, bool lathe) {
    if (lathe) return is_code(cycle, 88.0) || is_code(cycle, 88.1) ? 'X' : 'Z';
    if (plane == kZxPlane) return 'Y';
    if (plane == kYzPlane) return 'X';
    return 'Z';
}

// U, V and W: X, Y and Z counted from where the axis stands.
char incremental_letter(char axis) { return static_cast<char>('U' + (axis - 'X')); }

}  // namespace

int TappingRotation(const CString& program) {
    for (const ProgramWord& w : program_words(program.GetString())) {
        if (w.letter == 'G' && tapping_rotation_of(w.value) != 0) return tapping_rotation_of(w.value);
    }
    return 0;
}

int TappingHoleDirection(const CString& program, bool lathe) {
    constexpr double kAbsolute = 90.0, kIncremental = 91.0;
    const std::vector<ProgramWord> words = program_words(program.GetString());
    bool absolute = true;  // G90 until the program says otherwise
    int plane = kXyPlane;  // G17 until the program says otherwise
    const auto takeMode = [&](const ProgramWord& w) {
        if (w.letter != 'G') return;
        if (w.value == kAbsolute) absolute = true;
        if (w.value == kIncremental) absolute = false;
        for (int p : {kXyPlane, kZxPlane, kYzPlane}) {
            if (w.value == p) plane = p;
        }
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const ProgramWord& w = words[i];
        takeMode(w);
        if (w.letter != 'G' || tapping_rotation_of(w.value) == 0) continue;
        // The cycle's block: its mode words, its R point and the tapping axis's word.
        const ProgramWord* r = nullptr;
        for (const ProgramWord& b : words) {
            if (b.block != w.block || b.comma) continue;
            takeMode(b);
            if (b.letter == 'R' && r == nullptr) r = &b;
        }
        const char axis = tapping_axis_letter(w.value, plane, lathe);
        const ProgramWord* depth = nullptr;
        for (const ProgramWord& b : words) {
            if (b.block != w.block || b.comma || depth != nullptr) continue;
            if (b.letter == axis || b.letter == incremental_letter(axis)) depth = &b;
        }
        if (depth == nullptr) return 0;
        // U, V and W, and every word in G91, give the depth from the R point.
        // In G90 the bottom is a position; so is a machining centre's R point
        // (no R: 0), while a lathe's counts from the initial point, which the
        // block does not give.
        const bool fromRPoint = !absolute || depth->letter == incremental_letter(axis);
        if (!fromRPoint && lathe) return 0;
        const double down = fromRPoint ? depth->length() : depth->length() - (r != nullptr ? r->length() : 0.0);
        return down > 0.0 ? 1 : (down < 0.0 ? -1 : 0);
    }
    return 0;
}

CRigidThreadMeasurement::CRigidThreadMeasurement()
    : CMesMeasurement("RigidThreadMeasurement", measure::kItemSynchronousTap) {}

CRigidThreadMeasurement::~CRigidThreadMeasurement() = default;

int CRigidThreadMeasurement::SetFeedRate(const double& rpm) {
    if (!(rpm > 0.0)) return 0;
    m_dFeedRate = rpm;
    return 1;
}

int CRigidThreadMeasurement::SetScrew(const double& pitch) {
    if (!(pitch > 0.0)) return 0;
    m_dScrew = pitch;
    return 1;
}

int CRigidThreadMeasurement::SetRangePointers(double* xMin, double* xMax, double* yMin, double* yMax) {
    if (xMin == nullptr || xMax == nullptr || yMin == nullptr || yMax == nullptr) return 0;
    m_pdXmin = xMin;
    m_pdXmax = xMax;
    m_pdYmin = yMin;
    m_pdYmax = yMax;
    return 1;
}

int CRigidThreadMeasurement::SetAutoScale(int on) {
    m_iAutoScale = on;
    return 1;
}

int CRigidThreadMeasurement::SetInch(int on) {
    m_iInch = on;
    return 1;
}

int CRigidThreadMeasurement::SetNcInch(int on) {
    m_iNcInch = on;
    return 1;
}

int CRigidThreadMeasurement::SetSpindleReverse(int on) {
    m_iSpindleReverse = on;
    return 1;
}

int CRigidThreadMeasurement::SetTappingRotation(int rotation) {
    m_iTappingRotation = rotation > 0 ? 1 : (rotation < 0 ? -1 : 0);
    return 1;
}

int CRigidThreadMeasurement::SetHoleDirection(int direction) {
    m_iHoleDirection = direction > 0 ? 1 : (direction < 0 ? -1 : 0);
    return 1;
}

int CRigidThreadMeasurement::CheckOwnParameters() {
    int valid = 1;
    for (int i = 0; i < kTargets; ++i) {
        if (m_iDataType[i] < -1) {
            LogFinding("m_iTarget[%d] = %d\n", i, m_iDataType[i]);
            valid = 0;
        }
    }
    if (m_dFeedRate < 0.0) {
        LogFinding("m_dFeedRate = %lf\n", m_dFeedRate);
        valid = 0;
    }
    if (m_dScrew < 0.0) {
        LogFinding("m_dScrew = %lf\n", m_dScrew);
        valid = 0;
    }
    if (CheckPointersSet({{"m_pdXmin", m_pdXmin}, {"m_pdXmax", m_pdXmax}, {"m_pdYmin", m_pdYmin},
                          {"m_pdYmax", m_pdYmax}}) == 0) {
        valid = 0;
    }
    return valid;
}

int CRigidThreadMeasurement::MapSamplingResult(int result) const {
    return result == kNoSpindleConfigured ? kNoSpindle : result;
}

double CRigidThreadMeasurement::PitchMm() const { return m_iNcInch == 1 ? m_dScrew * kInchInMillimetres : m_dScrew; }

double CRigidThreadMeasurement::SpindleSign() const {
    double sign = m_iSpindleReverse == 1 ? -1.0 : 1.0;
    if (m_iTappingRotation == 0) return sign;
    // Into the hole the cycle turns the spindle its own way. The hole's side is
    // the cycle's own, from its R point to its bottom; where the program text
    // does not tell it, the samples do.
    const int hole = m_iHoleDirection != 0 ? m_iHoleDirection : HoleDirectionFromSamples();
    return sign * hole * m_iTappingRotation;
}

int CRigidThreadMeasurement::HoleDirectionFromSamples() const {
    // The spindle stands while the axis goes to the R point and turns farthest
    // at the bottom: the stroke into the hole runs from the last sample before
    // the bottom where the spindle still stood near its start to the bottom.
    constexpr double kNearStart = 0.01;  // of the spindle's largest turn
    const int n = m_mtxRawData.Col();
    const auto turn = [this](int i) { return std::fabs(m_mtxRawData[2][i] - m_mtxRawData[2][0]); };
    int bottom = 0;
    for (int i = 0; i < n; ++i) {
        if (turn(i) > turn(bottom)) bottom = i;
    }
    int rPoint = bottom;
    while (rPoint > 0 && turn(rPoint) > kNearStart * turn(bottom)) --rPoint;
    return m_mtxRawData[1][bottom] < m_mtxRawData[1][rPoint] ? -1 : 1;
}

int CRigidThreadMeasurement::ComputeSyncError() {
    const int n = m_mtxRawData.Col();
    m_mtxSpindleSpeed.ReNew(1, n);
    m_mtxTappingSpeed.ReNew(1, n);
    m_mtxSyncError.ReNew(1, n);
    if (n < 1 || m_mtxRawData.Row() < 3) return 0;
    // The NC rounds the cycle to a multiple of its base period: the time row
    // holds the period it sampled at.
    m_dSamplePeriodMs =
        n > 1 ? (m_mtxRawData[0][n - 1] - m_mtxRawData[0][0]) / (n - 1) * kPerThousand : m_dSmpCycle;
    const double t = m_dSamplePeriodMs;
    const double pitch = PitchMm();
    const double g = SpindleSign();
    const CMatRowVectorConst z = std::as_const(m_mtxRawData)[1];
    const CMatRowVectorConst theta = std::as_const(m_mtxRawData)[2];
    for (int i = 0; i + 1 < n; ++i) {
        m_mtxSpindleSpeed[0][i] =
            (g * theta[i + 1] - g * theta[i]) * kPerThousand / t * kMsPerMinute / kDegreesPerTurn;
        m_mtxTappingSpeed[0][i] = (z[i + 1] - z[i]) / t * kPerThousand * kMsPerMinute / pitch;
    }
    for (int i = 0; i < n; ++i) {
        m_mtxSyncError[0][i] =
            kPerThousand * ((z[i] - z[0]) * kDegreesPerTurn / pitch - g * (theta[i] - theta[0]));
    }
    return 0;
}

CGraphInfo CRigidThreadMeasurement::BuildErrorGraph() {
    const int n = m_mtxRawData.Col();
    if (m_iAutoScale == 1) {
        double low = RowMin(m_mtxSyncError), high = RowMax(m_mtxSyncError);
        Widen(low, high);
        m_pdXmin[kErrorGraph] = n > 0 ? m_mtxRawData.GetMin(0) : 0.0;
        m_pdXmax[kErrorGraph] = n > 0 ? m_mtxRawData.GetMax(0) : 0.0;
        m_pdYmin[kErrorGraph] = low;
        m_pdYmax[kErrorGraph] = high;
    }
    CGraphInfo graph;
    graph.m_iGraphType = graph::kGraphStandard;
    graph.m_bAutoScale = m_iAutoScale;
    SetAxis(graph.m_AxisX, m_pdXmin[kErrorGraph], m_pdXmax[kErrorGraph], 0, "[sec]");
    double low = m_pdYmin[kErrorGraph], high = m_pdYmax[kErrorGraph];
    if (m_iAutoScale == 1) {
        // About 0: a lag and a lead of the same size look alike.
        high = std::max(std::fabs(low), std::fabs(high));
        low = -high;
    }
    SetAxis(graph.m_AxisY, low, high, 1, framework::LoadText(IDS_DEGREES));
    graph.m_crGrid = kGridColour;
    graph.m_Title.SetText("RigidThread Error");
    CGraphData plots;
    plots.MakePlotData(1);
    if (n > 0) plots.SetDPointArray(0, m_mtxRawData.ValPtr(0), m_mtxSyncError.ValPtr(0), n);
    plots.SetLogPen(0, SolidPen(kErrorColour));
    graph.m_GraphData = plots;
    return graph;
}

CGraphInfo CRigidThreadMeasurement::BuildSpeedGraph() {
    const int n = m_mtxRawData.Col();
    if (m_iAutoScale == 1) {
        double low = std::min(RowMin(m_mtxTappingSpeed), RowMin(m_mtxSpindleSpeed));
        double high = std::max(RowMax(m_mtxTappingSpeed), RowMax(m_mtxSpindleSpeed));
        Widen(low, high);
        m_pdXmin[kSpeedGraph] = n > 0 ? m_mtxRawData.GetMin(0) : 0.0;
        m_pdXmax[kSpeedGraph] = n > 0 ? m_mtxRawData.GetMax(0) : 0.0;
        m_pdYmin[kSpeedGraph] = low;
        m_pdYmax[kSpeedGraph] = high;
    }
    CGraphInfo graph;
    graph.m_iGraphType = graph::kGraphStandard;
    graph.m_bAutoScale = m_iAutoScale;
    SetAxis(graph.m_AxisX, m_pdXmin[kSpeedGraph], m_pdXmax[kSpeedGraph], 0, "[sec]");
    SetAxis(graph.m_AxisY, m_pdYmin[kSpeedGraph], m_pdYmax[kSpeedGraph], 1, "[r/min]");
    graph.m_crGrid = kGridColour;
    if (m_iDataType[0] == measure::kDataPositionFeedback) graph.m_Title.SetText("Speed FeedBack");
    if (m_iDataType[0] == measure::kDataPositionCommand) graph.m_Title.SetText("Speed Command");
    CGraphData plots;
    plots.MakePlotData(2);
    if (n > 0) {
        plots.SetDPointArray(0, m_mtxRawData.ValPtr(0), m_mtxTappingSpeed.ValPtr(0), n);
        plots.SetDPointArray(1, m_mtxRawData.ValPtr(0), m_mtxSpindleSpeed.ValPtr(0), n);
    }
    plots.SetLogPen(0, SolidPen(kTappingColour));
    plots.SetLogPen(1, SolidPen(kErrorColour));
    graph.m_GraphData = plots;
    return graph;
}

void CRigidThreadMeasurement::DrawResult() {
    CGraphInfo error = BuildErrorGraph();
    error.SetRgnNo(0);
    CGraphInfo speed = BuildSpeedGraph();
    speed.SetRgnNo(1);
    CTextInfo text;
    text.SetLogFontHeight(m_nFontHeight);
    text.SetColor(kTextColour);
    text.AddFMT("Target Sys. %d / Target Axis %d", m_iTargetSystemNum[0] + 1, m_iTargetAxisNum[0] + 1);
    text.AddSTR(" ");
    text.AddFMT("FeedRate = %0.3f [r/min]", m_dFeedRate);
    double pitch = m_dScrew;
    if (m_iInch != m_iNcInch) pitch *= m_iNcInch == 1 ? kInchInMillimetres : kMillimetreInInches;
    text.AddFMT(m_iInch == 1 ? "ScrewPitch = %0.3f [inch]" : "ScrewPitch = %0.3f [mm]", pitch);
    text.AddFMT("MaxError = %G [deg]", RowMax(m_mtxSyncError) - RowMin(m_mtxSyncError));
    m_pDrawGraph->ClearGraph();
    m_pDrawGraph->SetViewPattern(2, 1);
    m_pDrawGraph->AddGraphInfo(error, 0);
    m_pDrawGraph->AddGraphInfo(speed, 1);
    m_pDrawGraph->SetTextInfo(text);
    m_pDrawGraph->DrawGraph();
    m_pDrawGraph->DrawTextData(text);
}

}  // namespace rigidthread
