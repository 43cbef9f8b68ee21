/*
 * Draws the alarm record as a short sorted list and sends acknowledgements back to it. The buttons
 * call Acknowledge on the record and leave the list alone; the record's Changed signal runs
 * Rebuild, which fills the list again from a snapshot. The selection is carried across by alarm
 * id, stored in the items, because an alarm's row can change between rebuilds. The record is held
 * by reference and must outlive the widget.
 */
#include "console/tConsoleAlarmList.h"

#include "alarms/tAlarmRecord.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kIdRole = Qt::UserRole;
}

tConsoleAlarmList::tConsoleAlarmList(tAlarmRecord& record, QWidget* parent)
    : QWidget(parent), m_record(record), m_list(new QListWidget(this)),
      m_acknowledge(new QPushButton(QStringLiteral("Acknowledge"), this)),
      m_acknowledgeAll(new QPushButton(QStringLiteral("Acknowledge all"), this))
{
    setObjectName(QStringLiteral("consoleAlarms"));
    m_list->setObjectName(QStringLiteral("listConsoleAlarms"));
    m_acknowledge->setObjectName(QStringLiteral("pushConsoleAcknowledge"));
    m_acknowledgeAll->setObjectName(QStringLiteral("pushConsoleAcknowledgeAll"));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    // Room for kRows lines, fixed: the list never grows or shrinks.
    const int row = m_list->fontMetrics().height() + 6;
    m_list->setFixedHeight(kRows * row + 2 * m_list->frameWidth() + 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_acknowledge);
    buttons->addWidget(m_acknowledgeAll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_acknowledge, &QPushButton::clicked, this, [this] {
        const QString id = SelectedId();
        if (!id.isEmpty())
            m_record.Acknowledge(id);
    });
    // Goes through the record and not the list, so alarms hidden behind "+n more" are acknowledged
    // too.
    connect(m_acknowledgeAll, &QPushButton::clicked, this, [this] {
        for (const tAlarm& alarm : m_record.Snapshot())
            m_record.Acknowledge(alarm.id);
    });
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this] { m_acknowledge->setEnabled(!SelectedId().isEmpty()); });
    connect(&m_record, &tAlarmRecord::Changed, this, &tConsoleAlarmList::Rebuild);
    Rebuild();
}

QStringList tConsoleAlarmList::Lines() const
{
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i)
        lines.append(m_list->item(i)->text());
    return lines;
}

// Empty when no line is current, and also on the "+n more" line, which carries no id.
QString tConsoleAlarmList::SelectedId() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(kIdRole).toString() : QString();
}

void tConsoleAlarmList::Select(int line)
{
    m_list->setCurrentRow(line);
}

void tConsoleAlarmList::Rebuild()
{
    // Read before clear(), which loses the current item.
    const QString selected = SelectedId();
    QVector<tAlarm> alarms = m_record.Snapshot();
    // Stable, so alarms that compare equal keep the record's order.
    std::stable_sort(alarms.begin(), alarms.end(), AlarmListedBefore);
    // The last line is given up only when needed: 5 alarms fill 5 lines, while 7 show 4 and "+3
    // more".
    const int fit = alarms.size() <= kRows ? alarms.size() : kRows - 1;
    // Keeps currentRowChanged from firing while the list is half filled; the Acknowledge button is
    // therefore set by hand below.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    int selectRow = -1;
    for (int i = 0; i < fit; ++i) {
        auto* item = new QListWidgetItem(alarms[i].text, m_list);
        item->setData(kIdRole, alarms[i].id);
        QFont font = item->font();
        font.setBold(!alarms[i].acknowledged);
        item->setFont(font);
        if (alarms[i].id == selected)
            selectRow = i;
    }
    if (alarms.size() > fit) {
        auto* more = new QListWidgetItem(QStringLiteral("+%1 more").arg(alarms.size() - fit), m_list);
        more->setFlags(Qt::ItemIsEnabled);
    }
    // Still -1 when the selected alarm is gone or no longer fits: nothing is then selected and
    // Acknowledge is disabled.
    m_list->setCurrentRow(selectRow);
    m_acknowledge->setEnabled(selectRow >= 0);
    m_acknowledgeAll->setEnabled(m_record.UnacknowledgedCount() > 0);
}
