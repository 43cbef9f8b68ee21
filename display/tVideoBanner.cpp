#include "display/tVideoBanner.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

void tVideoBanner::Draw(QPainter& painter, const QRect& area, eVideoState state, const QColor& colour)
{
    if (state == eVideoState::Live || area.isEmpty())
        return;
    const QString text = tVideoState::Text(state);
    painter.save();
    painter.fillRect(area, VeilColour());

    // As wide as two thirds of the picture allows, at most a sixth of its height.
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(100);
    const int textWidth = std::max(1, QFontMetrics(font).horizontalAdvance(text));
    const int size = std::max(10, std::min(area.height() / 6, (100 * area.width() * 2 / 3) / textWidth));
    font.setPixelSize(size);
    painter.setFont(font);

    const QRect band(area.left(), area.center().y() - size, area.width(), 2 * size);
    painter.fillRect(band, QColor(0, 0, 0, 200));
    painter.setPen(colour);
    painter.drawText(band, Qt::AlignCenter, text);
    painter.restore();
}

void tVideoBanner::DrawNotice(QPainter& painter, const QRect& area, const QString& text, const QColor& colour)
{
    if (text.isEmpty() || area.isEmpty())
        return;
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(10, std::min(16, area.height() / 30)));
    // Laid out and drawn once, then laid over every repaint: shaping the
    // text twenty times a second cost more than the rest of the notice.
    // The font by its key: a font kept past the application would outlive
    // Qt's font caches.
    struct tDrawn
    {
        QString text;
        QString font;
        QRgb colour = 0;
        qreal dpr = 0;
        QImage image;
    };
    static tDrawn drawn;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (drawn.image.isNull() || drawn.text != text || drawn.font != font.key() || drawn.colour != colour.rgba() ||
        drawn.dpr != dpr) {
        const QFontMetrics metrics(font);
        const QSize size(metrics.horizontalAdvance(text) + 8, metrics.height() + 4);
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(QColor(0, 0, 0, 200));
        QPainter p(&image);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
        p.end();
        drawn = tDrawn{text, font.key(), colour.rgba(), dpr, image};
    }
    painter.drawImage(QPoint(area.left() + 4, area.top() + 4), drawn.image);
}
