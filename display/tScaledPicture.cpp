#include "display/tScaledPicture.h"

#include "display/tQCustomFrame.h"

#include <QMutexLocker>

#include <algorithm>

void tScaledPicture::MarkChanged(const QRect& sourceRect)
{
    m_pending = m_pending.united(sourceRect);
    m_changed.store(true, std::memory_order_relaxed);
}

void tScaledPicture::MarkAllChanged()
{
    m_all = true;
    m_changed.store(true, std::memory_order_relaxed);
}

namespace {

// The destination range [first, last] whose source pixels lie in [from, to].
void destinationRange(const QVector<int>& map, int from, int to, int& first, int& last)
{
    first = int(std::lower_bound(map.cbegin(), map.cend(), from) - map.cbegin());
    last = int(std::upper_bound(map.cbegin(), map.cend(), to) - map.cbegin()) - 1;
}

} // namespace

QRect tScaledPicture::PendingDestination(const QSize& size) const
{
    QRect pending;
    {
        QMutexLocker locker(&ImageMutex());
        if (m_all || size != m_scaled.size() || m_xmap.size() != size.width() || m_ymap.size() != size.height())
            return QRect(QPoint(0, 0), size);
        pending = m_pending;
    }
    if (pending.isEmpty())
        return QRect();
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    destinationRange(m_xmap, pending.left(), pending.right(), x0, x1);
    destinationRange(m_ymap, pending.top(), pending.bottom(), y0, y1);
    return x1 < x0 || y1 < y0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

const QImage& tScaledPicture::Refresh(const QImage* source, const QSize& size, QRect* refreshed)
{
    if (refreshed)
        *refreshed = QRect();
    if (!source || source->isNull() || size.isEmpty()) {
        m_scaled = QImage();
        return m_scaled;
    }
    QRect changed;
    QImage piece;
    bool all = false;
    {
        QMutexLocker locker(&ImageMutex());
        all = m_all || size != m_scaled.size() || source->size() != m_sourceSize;
        changed = all ? source->rect() : (m_pending & source->rect());
        m_pending = QRect();
        m_all = false;
        m_changed.store(false, std::memory_order_relaxed);
        m_sourceSize = source->size();
        // A copy, not a scaling: the spoke path waits for no more than that.
        if (!changed.isEmpty())
            piece = source->copy(changed);
    }
    if (all) {
        m_scaled = QImage(size, piece.isNull() ? QImage::Format_RGB32 : piece.format());
        m_scaled.fill(0);
        m_xmap.resize(size.width());
        m_ymap.resize(size.height());
        for (int x = 0; x < size.width(); ++x)
            m_xmap[x] = SourceIndex(x, m_sourceSize.width(), size.width());
        for (int y = 0; y < size.height(); ++y)
            m_ymap[y] = SourceIndex(y, m_sourceSize.height(), size.height());
    }
    if (refreshed && all)
        *refreshed = m_scaled.rect();
    if (piece.isNull() || piece.depth() != 32 || m_scaled.depth() != 32)
        return m_scaled;
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    destinationRange(m_xmap, changed.left(), changed.right(), x0, x1);
    destinationRange(m_ymap, changed.top(), changed.bottom(), y0, y1);
    if (refreshed && !all && x1 >= x0 && y1 >= y0)
        *refreshed = QRect(QPoint(x0, y0), QPoint(x1, y1));
    for (int y = y0; y <= y1; ++y) {
        const quint32* from = reinterpret_cast<const quint32*>(piece.constScanLine(m_ymap[y] - changed.top()));
        quint32* to = reinterpret_cast<quint32*>(m_scaled.scanLine(y));
        for (int x = x0; x <= x1; ++x)
            to[x] = from[m_xmap[x] - changed.left()];
    }
    return m_scaled;
}
