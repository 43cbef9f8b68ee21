#include "display/tTabBScan.h"

#include "display/SpokeReader.h"
#include "display/tDataStrip.h"
#include "display/tOperatorLayer.h"
#include "display/tPaletteTable.h"
#include "display/tQBScanFrame.h"
#include "ui_GUIDemo.h"

#include <QImage>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

tTabBScan::tTabBScan(Ui::GUIDemo* form, QWidget* parent, const tZoneOverlayTable* zones)
    : tTabBaseSpokes(form, parent, new tQBScanFrame(form->tabBScan, nullptr, zones))
{
    form->verticalLayout_tabBscan->addWidget(m_frame);
    form->verticalLayout_tabBscan->addWidget(new tDataStrip(m_frame->OperatorLayer(), form->tabBScan));
    static_cast<tQBScanFrame*>(Frame())->SetBeforeDraw([this] {
        FlushPending();
        // Columns that arrived after this paint was asked for are brought up
        // to date too, outside its region: they are painted at the next tick.
        m_frame->RepaintLater(UnpaintedArea(true));
    });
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
        m_image = new QImage(kColumns, n, QImage::Format_RGB32);
        m_image->fill(0);
        m_frame->SetImage(m_image);
        m_sampleRows = uint32_t(n / 2);
        m_spokes.assign(size_t(kColumns) * m_sampleRows, 0);
        // The frame showed no picture until now: all of it is new.
        m_unpainted.AddAll();
    }
    // Always below kColumns: the step is 11 bits.
    const int column = int(SpokeReader::azimuthStep(*spoke));
    std::memcpy(m_spokes.data() + size_t(column) * m_sampleRows, spoke->samples, m_sampleRows);
    m_pending.Add(column);
    m_unpainted.Add(column);
    ApplySpokeScale(spoke);
}

void tTabBScan::ClearPicture()
{
    QMutexLocker locker(&ImageMutex());
    m_pending.Clear();
    if (m_image) {
        m_image->fill(0);
        m_unpainted.AddAll();
    }
}

void tTabBScan::FlushPending()
{
    std::vector<int>& columns = m_pending.list;
    if (columns.empty() || !m_image)
        return;
    // In column order, so that neighbouring columns share the rows' cache lines.
    std::sort(columns.begin(), columns.end());
    // The table's entries directly: a call into the library per sample would
    // cost more than the write. A spoke's byte k holds rows 2k (low nibble)
    // and 2k + 1.
    const uint32_t* colours = tPaletteTable::Vesmar().GetLookUpTablePointer();
    const ptrdiff_t stride = m_image->bytesPerLine() / 4;
    const size_t sampleRows = m_sampleRows;
    // Columns in batches whose spokes stay in the cache while every row of
    // the picture is walked once.
    constexpr size_t kBatch = 64;
    const uint8_t* batchSpokes[kBatch];
    int batchColumns[kBatch];
    for (size_t first = 0; first < columns.size(); first += kBatch) {
        const size_t count = std::min(kBatch, columns.size() - first);
        for (size_t i = 0; i < count; ++i) {
            batchColumns[i] = columns[first + i];
            batchSpokes[i] = m_spokes.data() + size_t(batchColumns[i]) * sampleRows;
        }
        uint32_t* row = reinterpret_cast<uint32_t*>(m_image->bits());
        for (size_t k = 0; k < sampleRows; ++k) {
            uint32_t* next = row + stride;
            for (size_t i = 0; i < count; ++i) {
                const uint8_t byte = batchSpokes[i][k];
                row[batchColumns[i]] = colours[byte & 0x0F];
                next[batchColumns[i]] = colours[byte >> 4];
            }
            row += 2 * stride;
        }
    }
    m_pending.Clear();
}

QRegion tTabBScan::UnpaintedArea(bool andForget)
{
    QRegion area;
    std::vector<int>& columns = m_unpainted.list;
    if (columns.empty() || !m_frame)
        return area;
    std::sort(columns.begin(), columns.end());
    const int width = m_frame->width();
    const int height = m_frame->height();
    // A column's strip, and a pixel either side for the scaling's rounding;
    // runs of columns with small gaps make one strip.
    auto strip = [&](int first, int last) {
        const int x0 = int(qint64(first) * width / kColumns) - 1;
        const int x1 = int((qint64(last) + 1) * width / kColumns + 1);
        area += QRect(x0, 0, x1 - x0 + 1, height);
    };
    int first = columns.front();
    int last = first;
    for (int column : columns) {
        if (column > last + 8) {
            strip(first, last);
            first = column;
        }
        last = column;
    }
    strip(first, last);
    if (andForget)
        m_unpainted.Clear();
    return area;
}

QRegion tTabBScan::ChangedArea()
{
    QMutexLocker locker(&ImageMutex());
    return UnpaintedArea(false);
}
