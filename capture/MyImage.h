// The scan capture's entry on the radar's spoke path: every spoke the image
// client delivers is copied into the scan ring.
#pragma once

#include "capture/ScanRing.h"

#include <QObject>

class MyImage : public QObject
{
    Q_OBJECT
public:
    // `ring` is the ring to fill; the station's own when none is given.
    explicit MyImage(QObject* parent = nullptr, ScanRing* ring = nullptr);

public slots:
    // Called directly on the radar library's spoke thread. The spoke is only
    // read during the call. A spoke that cannot be stored is dropped.
    void processSpoke_slot(const Vesmar::RadarSDK::Spoke::t9174Spoke* pSpoke, uint m_PixelCellSize_mm);

    // The connection to the radar ended: the turn under way is not a
    // revolution and is not stored. Called once no more spokes can come.
    void connectionEnded();

private:
    ScanRing* m_ring;
};
