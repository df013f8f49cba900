// host/shell/splitter_wnd.h
#pragma once
#include <QSplitter>

#include "host/model/export.h"
#include "platform/types.h"

// A splitter that keeps its division as a share of its size, bound to a
// double of the application object: the share is applied when the window
// changes its size and read back when the user releases the bar.
class AXIOTUNE_API CQVSplitterWnd : public QSplitter {
public:
    CQVSplitterWnd(Qt::Orientation orientation, double* ratio, QWidget* parent = nullptr);

    virtual void ApplyRatio(int width, int height) = 0;
    virtual double GetRatio() = 0;

    // What a release of the bar does: the share follows the division.
    void OnBarReleased();

protected:
    void resizeEvent(QResizeEvent* event) override;
    QSplitterHandle* createHandle() override;
    // Puts the first pane to the given extent along the splitter's direction.
    void SetFirstPane(int extent);
    int FirstPane() const;

    double* m_pRatio;
    CRect m_rcLastClient;
};

// Graph view on the left, the right column on the right.
class AXIOTUNE_API CQVMaintSplitterWnd : public CQVSplitterWnd {
public:
    CQVMaintSplitterWnd(double* ratio, QWidget* parent = nullptr)
        : CQVSplitterWnd(Qt::Horizontal, ratio, parent) {}
    void ApplyRatio(int width, int height) override;
    double GetRatio() override;
};

// Text view above the memo view; the text view keeps at least 75 % of the height.
class AXIOTUNE_API CQVRightSplitterWnd : public CQVSplitterWnd {
public:
    static constexpr double kMinTextShare = 0.75;
    CQVRightSplitterWnd(double* ratio, QWidget* parent = nullptr)
        : CQVSplitterWnd(Qt::Vertical, ratio, parent) {}
    void ApplyRatio(int width, int height) override;
    double GetRatio() override;
};
