// The B-scan picture: bearing across (the bow at the left edge), range down.
#pragma once

#include "display/tQCustomFrame.h"

#include <functional>

class tQBScanFrame : public tQCustomFrame
{
    Q_OBJECT
public:
    using tQCustomFrame::tQCustomFrame;

    // Run with the image mutex held just before the picture is drawn.
    void SetBeforeDraw(std::function<void()> beforeDraw) { m_beforeDraw = std::move(beforeDraw); }
    void DrawImage(QPainter& painter) override;

    void PixelToPolar(int x, int y, double& sample, double& degrees) const override;
    void PolarToPixel(double sample, double degrees, int& x, int& y) const override;
    void DrawZone(QPainter& painter, const tZoneOverlay& zone) override;

private:
    std::function<void()> m_beforeDraw;
};
