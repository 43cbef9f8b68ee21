// The B-scan picture: bearing across (the bow at the left edge), range down.
#pragma once

#include "display/tQCustomFrame.h"

class tQBScanFrame : public tQCustomFrame
{
    Q_OBJECT
public:
    using tQCustomFrame::tQCustomFrame;

    void PixelToPolar(int x, int y, double& sample, double& degrees) const override;
    void PolarToPixel(double sample, double degrees, int& x, int& y) const override;
    void DrawZone(QPainter& painter, const tZoneOverlay& zone) override;
};
