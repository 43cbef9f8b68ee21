// The alarm bar above the pages: one line for each active alarm, red and
// flashing with the bell sounding until its "Acknowledge" button is pressed,
// steady red after that until the alarm clears. Its height is fixed and kept
// while no alarm is active, so that nothing below it moves when an alarm
// comes or goes: it has room for kRows lines; with more alarms the last line
// says "+n more" beside an "Acknowledge all" button. Unacknowledged alarms
// come first, then by priority. It shows the alarm record and acknowledges
// in it; it decides no alarm itself. User-interface thread.
#pragma once

#include <QFrame>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimer>

class QLabel;
class QPushButton;
class QVBoxLayout;
class tAlarmRecord;

class tAlarmBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kBellIntervalMs = 2000;
    // Lines of the bar, the "+n more" line included.
    static constexpr int kRows = 3;

    explicit tAlarmBar(tAlarmRecord& record, QWidget* parent = nullptr);

    // The alarms the bar shows, in order: one text per line (not the
    // "+n more" line).
    QStringList Lines() const;
    // "+n more" while alarms do not fit, empty otherwise.
    QString MoreText() const;
    QPushButton* AcknowledgeAllButton() const { return m_acknowledgeAll; }
    // The height of one line: the bar is kRows of them.
    int RowHeight() const { return m_rowHeight; }
    QLabel* Line(const QString& id) const;
    QPushButton* AcknowledgeButton(const QString& id) const;
    // Whether the line of this alarm flashes now (unacknowledged).
    bool Flashing(const QString& id) const;

signals:
    // The bell was rung for unacknowledged alarms.
    void BellRang();

private slots:
    void Rebuild();
    void Flash();
    void Bell();

private:
    struct tLine
    {
        QWidget* row = nullptr;
        QLabel* label = nullptr;
        QPushButton* acknowledge = nullptr;
        bool acknowledged = false;
    };
    void Style(tLine& line, bool bright);

    tAlarmRecord& m_record;
    QVBoxLayout* m_layout;
    int m_rowHeight = 0;
    QWidget* m_moreRow = nullptr;
    QLabel* m_more = nullptr;
    QPushButton* m_acknowledgeAll = nullptr;
    QMap<QString, tLine> m_lines;
    QStringList m_order;
    // Every alarm of the record at the last rebuild, shown or not: a new one
    // rings the bell even when it does not fit.
    QSet<QString> m_known;
    QTimer m_flashTimer;
    QTimer m_bellTimer;
    bool m_bright = true;
};
