// A picture image as a widget shows it: scaled (nearest neighbour) to the
// size it is drawn at, and kept between paints. The spoke path marks what it
// drew, in tiles of the picture; a paint reads out of the picture, under the
// image mutex, only the pixels of the marked tiles that the kept image shows.
// So a paint touches only what is new, a sweep's wedge and not the box round
// it, and the spoke path waits for a few hundred pixels a tile.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QPair>
#include <QSize>
#include <QVector>

#include <atomic>
#include <vector>

class tScaledPicture
{
public:
    // Side of the square tiles changes are kept in, in picture pixels.
    static constexpr int kTile = 32;
    // Tile rows painted as one rectangle.
    static constexpr int kBandRows = 4;

    // With the image mutex held: the part of the picture just drawn into.
    void MarkChanged(const QRect& sourceRect);
    // With the image mutex held: all of it (a new picture, a clear), which
    // is `sourceSize` pixels from now on.
    void MarkAllChanged(const QSize& sourceSize);
    // Whether anything was marked since the last Refresh.
    bool Changed() const { return m_changed.load(std::memory_order_relaxed); }

    // User-interface thread, takes the image mutex: the picture at `size`,
    // brought up to date. Null while there is no picture or no size.
    // `refreshed`, if given, receives the part of it that changed.
    const QImage& Refresh(const QImage* source, const QSize& size, QRegion* refreshed = nullptr);

    // User-interface thread, takes the image mutex: the part of the picture
    // at `size` that the next Refresh will change (all of it when it will be
    // scaled afresh); empty when nothing was marked.
    QRegion PendingDestination(const QSize& size) const;

    // The source pixel shown at destination pixel `index` of `destination`
    // pixels, for `source` pixels: the one under the destination pixel's centre.
    static int SourceIndex(int index, int source, int destination)
    {
        return int((2 * qint64(index) + 1) * source / (2 * qint64(destination)));
    }

private:
    // The part of the destination that shows `tiles` (tile indices, row by
    // row), as a region of one rectangle for each band of tile rows.
    QRegion DestinationOf(const std::vector<int>& tiles) const;
    QRect DestinationOfTile(int tile) const;
    // Guarded by the image mutex: marked tiles in row order; the tiles of
    // a source of `sourceSize`.
    std::vector<int> MarkedTiles() const;
    void LayOutTiles(const QSize& sourceSize);
    // With the image mutex held: the pixels of `destination` from `source`.
    void Scale(const QImage& source, const QRect& destination);

    // Guarded by the image mutex.
    std::vector<quint8> m_marked; // one per tile of the source, row by row
    int m_tileColumns = 0;
    int m_tileRows = 0;
    QSize m_markedSize; // the source size the tiles are laid out for
    bool m_all = true;

    std::atomic<bool> m_changed{true};
    // User-interface thread only.
    QImage m_scaled;
    QSize m_sourceSize;
    QVector<int> m_xmap;
    QVector<int> m_ymap;
    // The destination columns and rows [first, second] of each tile column
    // and row; guarded by the image mutex.
    QVector<QPair<int, int>> m_tileX;
    QVector<QPair<int, int>> m_tileY;
};
