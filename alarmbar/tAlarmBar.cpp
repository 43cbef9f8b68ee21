/*
 * Mirrors the alarm record in a fixed stack of widget rows. The record's Changed signal runs
 * Rebuild, which sorts a copy of the alarms, reuses or makes a row for those that fit, drops the
 * other rows and starts or stops the bell. The buttons only call Acknowledge on the record; the
 * new look comes back through Changed. Between rebuilds, one timer restyles the rows when the
 * shared flash phase turns and another repeats the bell. After a rebuild m_order and m_lines hold
 * the same ids, which Lines relies on.
 */
#include "alarmbar/tAlarmBar.h"

#include "alarms/AlarmFlash.h"
#include "alarms/tAlarmRecord.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

tAlarmBar::tAlarmBar(tAlarmRecord& record, QWidget* parent)
    : QFrame(parent), m_record(record), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("alarmBar"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    // A line is as high as its button with the line's margins.
    m_rowHeight = QPushButton(QStringLiteral("Acknowledge")).sizeHint().height() + 4;
    // Three rows with two gaps of 1 pixel: a row height of 28 gives 3 * 28 + 2 = 86.
    setFixedHeight(kRows * m_rowHeight + (kRows - 1) * m_layout->spacing());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_moreRow = new QWidget(this);
    m_moreRow->setFixedHeight(m_rowHeight);
    auto* moreLayout = new QHBoxLayout(m_moreRow);
    moreLayout->setContentsMargins(6, 2, 6, 2);
    m_more = new QLabel(m_moreRow);
    m_more->setObjectName(QStringLiteral("labelAlarmMore"));
    m_acknowledgeAll = new QPushButton(QStringLiteral("Acknowledge all"), m_moreRow);
    m_acknowledgeAll->setObjectName(QStringLiteral("pushAlarmAcknowledgeAll"));
    // Walks a copy, since each Acknowledge changes the record and emits Changed in the middle of
    // the loop. Alarms without a row of their own are acknowledged too.
    connect(m_acknowledgeAll, &QPushButton::clicked, this, [this] {
        for (const tAlarm& alarm : m_record.Snapshot())
            m_record.Acknowledge(alarm.id);
    });
    moreLayout->addWidget(m_more, 1);
    moreLayout->addWidget(m_acknowledgeAll);
    m_moreRow->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; }"));
    m_layout->addWidget(m_moreRow);
    // Takes up the free height, so that fewer than kRows lines stay at the top.
    m_layout->addStretch(1);
    m_moreRow->hide();
    // Qt queues this call when Changed comes from another thread, so the widgets are touched on
    // the bar's own thread.
    connect(&m_record, &tAlarmRecord::Changed, this, &tAlarmBar::Rebuild);
    connect(&m_flashTimer, &QTimer::timeout, this, &tAlarmBar::Flash);
    connect(&m_bellTimer, &QTimer::timeout, this, &tAlarmBar::Bell);
    // Much shorter than the 500 ms half period, so a row follows the clock's phase within about
    // 100 ms.
    m_flashTimer.start(100);
    // Comes last, as it needs the widgets above. Alarms already in the record count as new here,
    // because m_known is still empty.
    Rebuild();
}

QStringList tAlarmBar::Lines() const
{
    QStringList lines;
    // Goes by m_order, as the map itself is sorted by id and not by urgency.
    for (const QString& id : m_order)
        lines.append(m_lines.value(id).label->text());
    return lines;
}

QString tAlarmBar::MoreText() const
{
    // isHidden tells whether the row was hidden on purpose; isVisible would also be false while
    // the window is not shown.
    return m_moreRow->isHidden() ? QString() : m_more->text();
}

QLabel* tAlarmBar::Line(const QString& id) const
{
    // Null also for an active alarm that is only counted in the last line. The pointer is good
    // only until a rebuild drops the row.
    return m_lines.contains(id) ? m_lines.value(id).label : nullptr;
}

QPushButton* tAlarmBar::AcknowledgeButton(const QString& id) const
{
    return m_lines.contains(id) ? m_lines.value(id).acknowledge : nullptr;
}

bool tAlarmBar::Flashing(const QString& id) const
{
    return m_lines.contains(id) && !m_lines.value(id).acknowledged;
}

void tAlarmBar::Rebuild()
{
    QVector<tAlarm> all = m_record.Snapshot();
    bool newUnacknowledged = false;
    // Compared with the ids of the previous rebuild, so this must run before m_known is refilled.
    for (const tAlarm& alarm : all)
        newUnacknowledged |= !alarm.acknowledged && !m_known.contains(alarm.id);
    m_known.clear();
    for (const tAlarm& alarm : all)
        m_known.insert(alarm.id);
    std::stable_sort(all.begin(), all.end(), AlarmListedBefore);
    // All fit, or all but the last line, which counts the rest.
    const int fit = all.size() <= kRows ? all.size() : kRows - 1;
    // With 3 alarms fit is 3 and more is 0; with 5 alarms fit is 2 and more is 3, so the third
    // line reads "+3 more".
    const QVector<tAlarm> alarms = all.mid(0, fit);
    const int more = all.size() - fit;
    QStringList order;
    for (const tAlarm& alarm : alarms) {
        order.append(alarm.id);
        auto it = m_lines.find(alarm.id);
        if (it == m_lines.end()) {
            tLine line;
            line.row = new QWidget(this);
            line.row->setFixedHeight(m_rowHeight);
            auto* rowLayout = new QHBoxLayout(line.row);
            rowLayout->setContentsMargins(6, 2, 6, 2);
            line.label = new QLabel(line.row);
            line.label->setObjectName(QStringLiteral("labelAlarm_") + alarm.id);
            line.acknowledge = new QPushButton(QStringLiteral("Acknowledge"), line.row);
            line.acknowledge->setObjectName(QStringLiteral("pushAlarmAcknowledge_") + alarm.id);
            const QString id = alarm.id;
            connect(line.acknowledge, &QPushButton::clicked, this, [this, id] { m_record.Acknowledge(id); });
            rowLayout->addWidget(line.label, 1);
            rowLayout->addWidget(line.acknowledge);
            line.row->setAutoFillBackground(true);
            m_layout->addWidget(line.row);
            it = m_lines.insert(alarm.id, line);
        }
        if (it->label->text() != alarm.text)
            it->label->setText(alarm.text);
        it->acknowledged = alarm.acknowledged;
        // True when the button is in the wrong state: it must be enabled exactly while the alarm
        // is unacknowledged.
        if (it->acknowledge->isEnabled() == alarm.acknowledged)
            it->acknowledge->setEnabled(!alarm.acknowledged);
        Style(*it, m_bright);
    }
    // Drops the rows of cleared alarms and also of active ones pushed out by more urgent alarms.
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        if (order.contains(it.key())) {
            ++it;
            continue;
        }
        delete it->row;
        it = m_lines.erase(it);
    }
    // Only a change of lines touches the layout: a new CPA or TCPA arrives
    // every revolution and must not make the window lay itself out again.
    // The bar's own height never changes.
    if (order != m_order) {
        // Inserting a row that is already in the layout moves it. Working upward from 0 leaves the
        // rows in list order, with the "+n more" row and the stretch behind them. A new row always
        // changes the order, so it always gets moved here.
        for (int i = 0; i < order.size(); ++i)
            m_layout->insertWidget(i, m_lines.value(order[i]).row);
        m_order = order;
    }
    const QString moreText = more > 0 ? QStringLiteral("+%1 more").arg(more) : QString();
    if (m_more->text() != moreText)
        m_more->setText(moreText);
    if (m_moreRow->isHidden() == (more > 0))
        m_moreRow->setVisible(more > 0);
    m_acknowledgeAll->setEnabled(m_record.UnacknowledgedCount() > 0);

    const bool ringing = m_record.UnacknowledgedCount() > 0;
    // A running timer is left alone: restarting it at each change would put the next beep off
    // again and again.
    if (ringing && !m_bellTimer.isActive())
        m_bellTimer.start(kBellIntervalMs);
    else if (!ringing)
        m_bellTimer.stop();
    // Rings at once instead of waiting up to kBellIntervalMs for the timer.
    if (newUnacknowledged)
        Bell();
}

void tAlarmBar::Style(tLine& line, bool bright)
{
    // The selector .QWidget matches plain QWidget objects only, so the row gets the background
    // while its label and button do not.
    QString style;
    if (line.acknowledged)
        style = QStringLiteral("QLabel { color: #c00000; font-weight: bold; }");
    else if (bright)
        style = QStringLiteral(".QWidget { background-color: #e00000; } QLabel { color: white; font-weight: bold; }");
    else
        style = QStringLiteral(".QWidget { background-color: #500000; } QLabel { color: #ff8080; font-weight: bold; }");
    // Setting a style sheet makes Qt restyle the row, so an unchanged one is not set again.
    if (line.row->styleSheet() != style)
        line.row->setStyleSheet(style);
}

void tAlarmBar::Flash()
{
    const bool bright = AlarmFlashOnNow();
    if (bright == m_bright)
        return;
    // Kept for Rebuild, which gives new rows the phase the others are in.
    m_bright = bright;
    for (tLine& line : m_lines)
        Style(line, m_bright);
}

void tAlarmBar::Bell()
{
    // Asked again because another thread may have acknowledged the last alarm while the rebuild
    // that stops the timer is still queued.
    if (m_record.UnacknowledgedCount() == 0)
        return;
    QApplication::beep();
    emit BellRang();
}
