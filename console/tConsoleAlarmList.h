// The console's alarm list: a fixed number of lines whatever the number of
// alarms (the picture beside it never moves), the most urgent first, the
// last line "+n more" when they do not fit; one button acknowledges the
// selected alarm, one all of them. It shows the alarm record and
// acknowledges in it; it decides no alarm itself. User-interface thread.
#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class tAlarmRecord;

class tConsoleAlarmList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRows = 5;

    explicit tConsoleAlarmList(tAlarmRecord& record, QWidget* parent = nullptr);

    // The texts of the lines shown, "+n more" included.
    QStringList Lines() const;
    QString SelectedId() const;
    void Select(int line);
    QPushButton* AcknowledgeButton() const { return m_acknowledge; }
    QPushButton* AcknowledgeAllButton() const { return m_acknowledgeAll; }

private slots:
    void Rebuild();

private:
    tAlarmRecord& m_record;
    QListWidget* m_list;
    QPushButton* m_acknowledge;
    QPushButton* m_acknowledgeAll;
};
