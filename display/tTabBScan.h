// The "B-Scan" page: every spoke overwrites its column of the latest revolution.
#pragma once

#include "display/tTabBaseSpokes.h"
#include "pagebase/tZoneOverlay.h"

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
    void ClearPicture() override;

    // The picture with every spoke received drawn.
    QImage* Picture();

private:
    // Columns still to be written; the caller holds the image mutex.
    void FlushPending();

    QImage* m_image = nullptr;
    uint32_t m_sampleRows = 0;

    // Consecutive spokes write neighbouring columns, and a column of a
    // row-major picture touches a new cache line (and page) in every row.
    // Spokes of one 16-column block are therefore kept and written together,
    // row by row: each row's line is then touched once per block. The block
    // is written when the next spoke leaves it, and before every paint.
    static constexpr int kBlock = 16;
    uint8_t m_pendingSamples[kBlock][512];
    int m_pendingColumns[kBlock];
    int m_pendingCount = 0;
};
