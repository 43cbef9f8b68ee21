#include "display/tScaledPicture.h"

#include "display/tQCustomFrame.h"

#include <QMutexLocker>

#include <algorithm>

void tScaledPicture::MarkChanged(const QRect& sourceRect)
{
    m_changed.store(true, std::memory_order_relaxed);
    const QRect area = sourceRect & QRect(QPoint(0, 0), m_markedSize);
    if (m_all || area.isEmpty())
        return;
    const int right = area.right() / kTile;
    const int bottom = area.bottom() / kTile;
    for (int row = area.top() / kTile; row <= bottom; ++row) {
        quint8* marks = m_marked.data() + size_t(row) * size_t(m_tileColumns);
        for (int column = area.left() / kTile; column <= right; ++column)
            marks[column] = 1;
    }
}

void tScaledPicture::MarkAllChanged(const QSize& sourceSize)
{
    m_all = true;
    m_changed.store(true, std::memory_order_relaxed);
    LayOutTiles(sourceSize);
}

namespace {

// The destination range [first, last] whose source pixels lie in [from, to].
void destinationRange(const QVector<int>& map, int from, int to, int& first, int& last)
{
    first = int(std::lower_bound(map.cbegin(), map.cend(), from) - map.cbegin());
    last = int(std::upper_bound(map.cbegin(), map.cend(), to) - map.cbegin()) - 1;
}

} // namespace

std::vector<int> tScaledPicture::MarkedTiles() const
{
    std::vector<int> tiles;
    for (int i = 0; i < int(m_marked.size()); ++i)
        if (m_marked[size_t(i)])
            tiles.push_back(i);
    return tiles;
}

QRect tScaledPicture::DestinationOfTile(int tile) const
{
    const QPair<int, int>& x = m_tileX[tile % m_tileColumns];
    const QPair<int, int>& y = m_tileY[tile / m_tileColumns];
    return x.second < x.first || y.second < y.first ? QRect() : QRect(QPoint(x.first, y.first), QPoint(x.second, y.second));
}

QRegion tScaledPicture::DestinationOf(const std::vector<int>& tiles) const
{
    // One rectangle for each band of a few tile rows: close round the sweep,
    // yet a region of a dozen rectangles, which a paint clips to far faster
    // than to a rectangle for every run of tiles. What it takes in beyond
    // the marked tiles is painted from the kept image as it stands.
    QVector<QRect> rects;
    int band = -1;
    for (int tile : tiles) {
        const QRect rect = DestinationOfTile(tile);
        if (rect.isEmpty())
            continue;
        const int tileBand = tile / m_tileColumns / kBandRows;
        if (tileBand != band || rects.isEmpty()) {
            rects.append(rect);
            band = tileBand;
        } else {
            rects.last() |= rect;
        }
    }
    QRegion region;
    // Bands do not overlap and lie top to bottom, each one rectangle.
    region.setRects(rects.constData(), rects.size());
    return region;
}

QRegion tScaledPicture::PendingDestination(const QSize& size) const
{
    QMutexLocker locker(&ImageMutex());
    // As Refresh decides whether to scale afresh.
    if (m_all || size != m_scaled.size() || m_markedSize != m_sourceSize)
        return QRect(QPoint(0, 0), size);
    return DestinationOf(MarkedTiles());
}

const QImage& tScaledPicture::Refresh(const QImage* source, const QSize& size, QRegion* refreshed)
{
    if (refreshed)
        *refreshed = QRegion();
    if (!source || source->isNull() || size.isEmpty()) {
        m_scaled = QImage();
        return m_scaled;
    }
    QMutexLocker locker(&ImageMutex());
    const bool all =
        m_all || m_markedSize != source->size() || size != m_scaled.size() || source->size() != m_sourceSize;
    const std::vector<int> tiles = all ? std::vector<int>() : MarkedTiles();
    m_all = false;
    std::fill(m_marked.begin(), m_marked.end(), quint8(0));
    m_changed.store(false, std::memory_order_relaxed);
    if (source->depth() != 32) {
        m_scaled = QImage();
        return m_scaled;
    }
    // The destination pixels are read straight out of the picture: fewer
    // bytes than a copy of the rows they lie in would move, so the spoke
    // path waits less than it would for a copy. A partial refresh reads a
    // few hundred pixels a tile.
    if (all) {
        LayOutTiles(source->size());
        m_sourceSize = source->size();
        m_xmap.resize(size.width());
        m_ymap.resize(size.height());
        for (int x = 0; x < size.width(); ++x)
            m_xmap[x] = SourceIndex(x, m_sourceSize.width(), size.width());
        for (int y = 0; y < size.height(); ++y)
            m_ymap[y] = SourceIndex(y, m_sourceSize.height(), size.height());
        auto tileRanges = [](const QVector<int>& map, int tiles, QVector<QPair<int, int>>& ranges) {
            ranges.resize(tiles);
            for (int t = 0; t < tiles; ++t)
                destinationRange(map, t * kTile, t * kTile + kTile - 1, ranges[t].first, ranges[t].second);
        };
        tileRanges(m_xmap, m_tileColumns, m_tileX);
        tileRanges(m_ymap, m_tileRows, m_tileY);
        m_scaled = QImage(size, source->format());
        if (m_scaled.isNull())
            return m_scaled;
        Scale(*source, m_scaled.rect());
        if (refreshed)
            *refreshed = m_scaled.rect();
        return m_scaled;
    }
    for (int tile : tiles)
        Scale(*source, DestinationOfTile(tile));
    locker.unlock();
    if (refreshed)
        *refreshed = DestinationOf(tiles);
    return m_scaled;
}

void tScaledPicture::LayOutTiles(const QSize& sourceSize)
{
    if (sourceSize == m_markedSize)
        return;
    m_markedSize = sourceSize;
    m_tileColumns = (qMax(sourceSize.width(), 0) + kTile - 1) / kTile;
    m_tileRows = (qMax(sourceSize.height(), 0) + kTile - 1) / kTile;
    m_marked.assign(size_t(m_tileColumns) * size_t(m_tileRows), 0);
}

void tScaledPicture::Scale(const QImage& source, const QRect& destination)
{
    for (int y = destination.top(); y <= destination.bottom(); ++y) {
        const quint32* from = reinterpret_cast<const quint32*>(source.constScanLine(m_ymap[y]));
        quint32* to = reinterpret_cast<quint32*>(m_scaled.scanLine(y));
        for (int x = destination.left(); x <= destination.right(); ++x)
            to[x] = from[m_xmap[x]];
    }
}
