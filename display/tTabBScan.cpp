#include "display/tTabBScan.h"

#include "display/SpokeReader.h"
#include "display/tDataStrip.h"
#include "display/tOperatorLayer.h"
#include "display/tPaletteTable.h"
#include "display/tQBScanFrame.h"
#include "ui_GUIDemo.h"

#include <QImage>
#include <QMutexLocker>

#include <cstring>

tTabBScan::tTabBScan(Ui::GUIDemo* form, QWidget* parent, const tZoneOverlayTable* zones)
    : tTabBaseSpokes(form, parent, new tQBScanFrame(form->tabBScan, nullptr, zones))
{
    form->verticalLayout_tabBscan->addWidget(m_frame);
    form->verticalLayout_tabBscan->addWidget(new tDataStrip(m_frame->OperatorLayer(), form->tabBScan));
    static_cast<tQBScanFrame*>(Frame())->SetBeforeDraw([this] { FlushPending(); });
}

tTabBScan::~tTabBScan()
{
    delete m_frame;
    m_frame = nullptr;
    delete m_image;
}

QImage* tTabBScan::Picture()
{
    QMutexLocker locker(&ImageMutex());
    FlushPending();
    return m_image;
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
    const int column = int(SpokeReader::azimuthStep(*spoke));
    if (m_pendingCount == kBlock || (m_pendingCount > 0 && m_pendingColumns[0] / kBlock != column / kBlock))
        FlushPending();
    std::memcpy(m_pendingSamples[m_pendingCount], spoke->samples, m_sampleRows);
    m_pendingColumns[m_pendingCount] = column;
    ++m_pendingCount;
    ApplySpokeScale(spoke);
}

void tTabBScan::ClearPicture()
{
    QMutexLocker locker(&ImageMutex());
    m_pendingCount = 0;
    if (m_image)
        m_image->fill(0);
}

void tTabBScan::FlushPending()
{
    if (m_pendingCount == 0 || !m_image)
        return;
    // The table's entries directly: a call into the library per sample would
    // cost more than the write. Spokes are written in their order, so a later
    // spoke on the same column wins.
    const uint32_t* colours = tPaletteTable::Vesmar().GetLookUpTablePointer();
    const ptrdiff_t stride = m_image->bytesPerLine() / 4;
    uint32_t* row = reinterpret_cast<uint32_t*>(m_image->bits());
    for (uint32_t k = 0; k < m_sampleRows; ++k) {
        uint32_t* next = row + stride;
        for (int i = 0; i < m_pendingCount; ++i) {
            const uint8_t byte = m_pendingSamples[i][k];
            row[m_pendingColumns[i]] = colours[byte & 0x0F];
            next[m_pendingColumns[i]] = colours[byte >> 4];
        }
        row += 2 * stride;
    }
    m_pendingCount = 0;
}
