// The alarm bar above the pages: one line for each active alarm, red and
// flashing with the bell sounding until its "Acknowledge" button is pressed,
// steady red after that until the alarm clears. Hidden while no alarm is
// active. It shows the alarm record and acknowledges in it; it decides no
// alarm itself. User-interface thread.
#pragma once

#include <QFrame>
#include <QMap>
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

    explicit tAlarmBar(tAlarmRecord& record, QWidget* parent = nullptr);

    // What the bar shows, in order: one text per line.
    QStringList Lines() const;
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
    QMap<QString, tLine> m_lines;
    QStringList m_order;
    QTimer m_flashTimer;
    QTimer m_bellTimer;
    bool m_bright = true;
};
