#include "display/tTabBScan.h"

#include "display/SpokeReader.h"
#include "display/tPaletteTable.h"
#include "display/tQBScanFrame.h"
#include "ui_GUIDemo.h"

#include <QImage>
#include <QMutexLocker>

tTabBScan::tTabBScan(Ui::GUIDemo* form, QWidget* parent, const tZoneOverlayTable* zones)
    : tTabBaseSpokes(form, parent, new tQBScanFrame(form->tabBScan, nullptr, zones))
{
    form->verticalLayout_tabBscan->addWidget(m_frame);
}

tTabBScan::~tTabBScan()
{
    delete m_frame;
    m_frame = nullptr;
    delete m_image;
}

void tTabBScan::ProcessSpoke(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke)
{
    QMutexLocker locker(&ImageMutex());
    if (!m_image) {
        const int n = int(SpokeReader::sampleCount(*spoke));
        if (n == 0)
            return;
        m_image = new QImage(2048, n, QImage::Format_RGB32);
        m_image->fill(0);
        m_frame->SetImage(m_image);
        m_sampleRows = uint32_t(n / 2);
    }
    const auto& colours = tPaletteTable::Vesmar();
    const int column = int(SpokeReader::azimuthStep(*spoke));
    const int stride = m_image->bytesPerLine() / 4;
    auto* pixel = reinterpret_cast<uint32_t*>(m_image->bits()) + column;
    for (uint32_t k = 0; k < m_sampleRows; ++k) {
        const uint8_t byte = spoke->samples[k];
        pixel[0] = colours.GetColour(byte & 0x0F);
        pixel[stride] = colours.GetColour(byte >> 4);
        pixel += 2 * stride;
    }
    ApplySpokeScale(spoke);
}
