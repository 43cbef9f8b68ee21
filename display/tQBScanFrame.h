// The B-scan picture: bearing across (the bow at the left edge), range down.
#pragma once

#include "display/tQCustomFrame.h"

#include <functional>

class tQBScanFrame : public tQCustomFrame
{
    Q_OBJECT
public:
    using tQCustomFrame::tQCustomFrame;

    // Run with the image mutex held when the picture is drawn: the picture
    // as shown at the widget's size, brought up to date; drawn as it is.
    // Without it, the picture image is scaled to the widget.
    void SetShownPicture(std::function<const QImage*(const QSize&)> shown) { m_shown = std::move(shown); }
    void DrawImage(QPainter& painter) override;

    void PixelToPolar(int x, int y, double& sample, double& degrees) const override;
    void PolarToPixel(double sample, double degrees, int& x, int& y) const override;
    void DrawZone(QPainter& painter, const tZoneOverlay& zone) override;

private:
    std::function<const QImage*(const QSize&)> m_shown;
};
