#include "capture/MyImage.h"

#include <QDebug>

#include <exception>

MyImage::MyImage(QObject* parent, ScanRing* ring)
    : QObject(parent), m_ring(ring ? ring : &ScanRing::instance())
{
}

void MyImage::processSpoke_slot(const Vesmar::RadarSDK::Spoke::t9174Spoke* pSpoke, uint m_PixelCellSize_mm)
{
    // This runs on the radar library's thread: nothing may escape into it.
    // The ring releases its lock on the way out of an exception.
    try {
        Spoke_m copy;
        copy.spoke = *pSpoke;
        copy.m_PixelCellSize_mm = m_PixelCellSize_mm;
        m_ring->addSpoke(copy);
    } catch (const std::exception& e) {
        qDebug().noquote() << "exception handled for [processSpoke]" << e.what();
    } catch (...) {
        qDebug().noquote() << "exception handled for [processSpoke]";
    }
}

void MyImage::connectionEnded()
{
    m_ring->endTurn();
}
