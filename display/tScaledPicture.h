// A picture image as a widget shows it: scaled (nearest neighbour) to the
// size it is drawn at, and kept between paints. The spoke path marks what it
// drew; a paint copies only that part out of the picture under the image
// mutex and scales it into the kept image after releasing the mutex, so the
// spoke path never waits for a scaling and a paint scales only what is new.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QVector>

#include <atomic>

class tScaledPicture
{
public:
    // With the image mutex held: the part of the picture just drawn into.
    void MarkChanged(const QRect& sourceRect);
    // With the image mutex held: all of it (a new picture, a clear).
    void MarkAllChanged();
    // Whether anything was marked since the last Refresh.
    bool Changed() const { return m_changed.load(std::memory_order_relaxed); }

    // User-interface thread, without the image mutex: the picture at `size`,
    // brought up to date. Null while there is no picture or no size.
    // `refreshed`, if given, receives the part of it that changed.
    const QImage& Refresh(const QImage* source, const QSize& size, QRect* refreshed = nullptr);

    // User-interface thread, takes the image mutex: the part of the picture
    // at `size` that the next Refresh will change (all of it when it will be
    // scaled afresh); empty when nothing was marked.
    QRect PendingDestination(const QSize& size) const;

    // The source pixel shown at destination pixel `index` of `destination`
    // pixels, for `source` pixels: the one under the destination pixel's centre.
    static int SourceIndex(int index, int source, int destination)
    {
        return int((2 * qint64(index) + 1) * source / (2 * qint64(destination)));
    }

private:
    // Guarded by the image mutex.
    QRect m_pending;
    bool m_all = true;

    std::atomic<bool> m_changed{true};
    // User-interface thread only.
    QImage m_scaled;
    QSize m_sourceSize;
    QVector<int> m_xmap;
    QVector<int> m_ymap;
};
