#include "display/tVideoBanner.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

void tVideoBanner::Draw(QPainter& painter, const QRect& area, eVideoState state)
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
    painter.setPen(TextColour());
    painter.drawText(band, Qt::AlignCenter, text);
    painter.restore();
}

void tVideoBanner::DrawNotice(QPainter& painter, const QRect& area, const QString& text)
{
    if (text.isEmpty() || area.isEmpty())
        return;
    painter.save();
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(10, std::min(16, area.height() / 30)));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QRect box(area.left() + 4, area.top() + 4, metrics.horizontalAdvance(text) + 8, metrics.height() + 4);
    painter.fillRect(box, QColor(0, 0, 0, 200));
    painter.setPen(TextColour());
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}
