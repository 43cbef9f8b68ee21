// The "B-Scan" page: every spoke overwrites its column of the latest revolution.
#pragma once

#include "display/tTabBaseSpokes.h"
#include "radarlink/tZoneOverlay.h"

class QImage;
class QWidget;
class tQBScanFrame;

class tTabBScan : public tTabBaseSpokes
{
    Q_OBJECT
public:
    tTabBScan(Ui::GUIDemo* form, QWidget* parent, const tZoneOverlayTable* zones);
    ~tTabBScan() override;

    void ProcessSpoke(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke) override;

    QImage* Picture() const { return m_image; }

private:
    QImage* m_image = nullptr;
    uint32_t m_sampleRows = 0;
};
