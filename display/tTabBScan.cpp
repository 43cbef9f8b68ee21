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

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

tTabBScan::tTabBScan(Ui::GUIDemo* form, QWidget* parent, const tZoneOverlayTable* zones)
    : tTabBaseSpokes(form, parent, new tQBScanFrame(form->tabBScan, nullptr, zones))
{
    form->verticalLayout_tabBscan->addWidget(m_frame);
    form->verticalLayout_tabBscan->addWidget(MakeDataStrip(form->tabBScan));
    static_cast<tQBScanFrame*>(Frame())->SetShownPicture([this](const QSize& size) {
        const QImage* shown = ShownPicture(size);
        // Columns that arrived after this paint was asked for are brought up
        // to date too, outside its region: they are painted at the next tick.
        m_frame->RepaintLater(UnpaintedArea(true));
        return shown;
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
        m_received.assign(kColumns, 0);
        m_shown = QImage();
        // The frame showed no picture until now: all of it is new.
        m_unpainted.AddAll();
    }
    // Always below kColumns: the step is 11 bits.
    const int column = int(SpokeReader::azimuthStep(*spoke));
    std::memcpy(m_spokes.data() + size_t(column) * m_sampleRows, spoke->samples, m_sampleRows);
    m_pending.Add(column);
    m_pendingShown.Add(column);
    m_unpainted.Add(column);
    m_received[size_t(column)] = 1;
    ApplySpokeScale(spoke);
}

void tTabBScan::ClearPicture()
{
    QMutexLocker locker(&ImageMutex());
    m_pending.Clear();
    m_pendingShown.Clear();
    if (m_image) {
        m_image->fill(0);
        std::fill(m_spokes.begin(), m_spokes.end(), uint8_t(0));
        std::fill(m_received.begin(), m_received.end(), uint8_t(0));
        m_shown.fill(0);
        m_unpainted.AddAll();
    }
}

const QImage* tTabBScan::ShownPicture(const QSize& size)
{
    if (!m_image || size.isEmpty())
        return nullptr;
    if (m_shown.size() != size) {
        m_shown = QImage(size, QImage::Format_RGB32);
        if (m_shown.isNull())
            return nullptr;
        m_shown.fill(0);
        // The picture's pixel under each shown pixel's centre.
        const int rows = m_image->height();
        m_shownRows.resize(size_t(size.height()));
        for (int y = 0; y < size.height(); ++y)
            m_shownRows[size_t(y)] = int((2 * qint64(y) + 1) * rows / (2 * qint64(size.height())));
        m_shownFirst.assign(kColumns, size.width());
        m_shownLast.assign(kColumns, -1);
        for (int x = 0; x < size.width(); ++x) {
            const int column = int((2 * qint64(x) + 1) * kColumns / (2 * qint64(size.width())));
            m_shownFirst[size_t(column)] = std::min(m_shownFirst[size_t(column)], x);
            m_shownLast[size_t(column)] = std::max(m_shownLast[size_t(column)], x);
        }
        m_pendingShown.Clear();
        std::vector<int> all;
        for (int column = 0; column < kColumns; ++column)
            if (m_received[size_t(column)])
                all.push_back(column);
        WriteShown(all);
        return &m_shown;
    }
    std::vector<int>& columns = m_pendingShown.list;
    std::sort(columns.begin(), columns.end());
    WriteShown(columns);
    m_pendingShown.Clear();
    return &m_shown;
}

namespace {

// How far ahead of its writes a row's lines are asked for.
constexpr int kRowsAhead = 8;

inline void PrefetchForWrite(const void* at)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(at, 1);
#elif defined(_M_X64) || defined(_M_IX86)
    _mm_prefetch(static_cast<const char*>(at), _MM_HINT_T0);
#else
    (void)at;
#endif
}

} // namespace

void tTabBScan::WriteShown(const std::vector<int>& columns)
{
    const uint32_t* colours = tPaletteTable::Vesmar().GetLookUpTablePointer();
    const size_t sampleRows = m_sampleRows;
    // The shown columns of each spoke, in batches whose spokes stay in the
    // cache while every row of the shown picture is walked once.
    constexpr size_t kBatch = 64;
    std::vector<std::pair<int, const uint8_t*>> targets; // shown column, its spoke
    for (int column : columns)
        for (int x = m_shownFirst[size_t(column)]; x <= m_shownLast[size_t(column)]; ++x)
            targets.emplace_back(x, m_spokes.data() + size_t(column) * sampleRows);
    const int height = m_shown.height();
    uchar* bits = m_shown.bits();
    const qsizetype bytesPerLine = m_shown.bytesPerLine();
    for (size_t first = 0; first < targets.size(); first += kBatch) {
        const size_t count = std::min(kBatch, targets.size() - first);
        // A tick's columns are a few neighbours: each row of the shown
        // picture takes them in a cache line or three, a picture's width
        // away from the row before, and long gone from the cache. The lines
        // are asked for some rows ahead of their writes; one after another,
        // each write waited for its line.
        // Sorted: the batch's columns lie from its first to its last.
        const int left = targets[first].first;
        const int right = targets[first + count - 1].first;
        const bool neighbours = right - left < 256;
        for (int y = 0; y < height; ++y) {
            const int row = m_shownRows[size_t(y)];
            const size_t byteAt = size_t(row) / 2;
            const unsigned shift = (row & 1) ? 4u : 0u;
            uint32_t* line = reinterpret_cast<uint32_t*>(bits + qsizetype(y) * bytesPerLine);
            if (neighbours && y + kRowsAhead < height) {
                const uint32_t* ahead = reinterpret_cast<const uint32_t*>(bits + qsizetype(y + kRowsAhead) * bytesPerLine);
                for (int x = left; x <= right; x += 16)
                    PrefetchForWrite(ahead + x);
                PrefetchForWrite(ahead + right);
            }
            for (size_t i = first; i < first + count; ++i)
                line[targets[i].first] = colours[(targets[i].second[byteAt] >> shift) & 0x0Fu];
        }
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
