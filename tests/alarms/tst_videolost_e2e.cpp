// A radar that transmits but whose every spoke is lost on the way: the alarm
// bar says so on whatever page is open, the command port lists it, and it ends
// when the radar stops transmitting.
#include "alarmbar/tAlarmBar.h"
#include "alarms/tAlarmRecord.h"
#include "app/Config.h"
#include "app/LogFile.h"
#include "display/tVideoState.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "ScenarioStation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Qt Test runs the slots in the order declared here, with initTestCase first and cleanupTestCase
// last, so the station started once serves the whole run.
class tst_VideoLostE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void transmittingWithoutSpokesRaisesVideoLost();
    void cleanupTestCase();

private:
    tScenarioStation m_station;
};

void tst_VideoLostE2E::initTestCase()
{
    // The fault has no "until", so the spokes stay lost for the whole run and the alarm can end
    // here only because the radar leaves transmission.
    m_station.Start("radar serial=SIMR-0001 model=V4 streams=1 warmup=1 rpm=48\n"
                    "discovery delay=0.05\n"
                    "fault spokes drop=1\n");
}

void tst_VideoLostE2E::transmittingWithoutSpokesRaisesVideoLost()
{
    Ui::GUIDemo* ui = m_station.window->Form();
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    // The installation page is opened before the alarm and must still be the current one after it:
    // the bar has to show the line without the operator changing pages.
    ui->tabs->setCurrentWidget(ui->tabInstallation);
    ui->checkScannerPower->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 30000);
    // In standby no spoke is expected: no alarm however long it lasts.
    QTest::qWait(int(2 * m_station.window->VideoState()->RotationPeriod_ms()) + 1000);
    QVERIFY(tAlarmRecord::instance().Snapshot().isEmpty());

    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Transmit"), 30000);
    tAlarmBar* bar = m_station.window->AlarmBar();
    QTRY_VERIFY2_WITH_TIMEOUT(bar->isVisible() && bar->Line("videolost"), "the video-lost line in the bar", 30000);
    // The text is copied while the alarm stands, because the bar drops its line later and the log
    // checks at the end still need the wording.
    const QString text = bar->Line("videolost")->text();
    QCOMPARE(text, QStringLiteral("No video: the radar transmits but no spoke arrives"));
    QVERIFY(bar->Flashing("videolost"));
    QCOMPARE(ui->tabs->currentWidget(), ui->tabInstallation);
    const QJsonObject listed = QJsonDocument::fromJson(m_station.commandPort.Ask("get radar.alarms").toUtf8()).object();
    QCOMPARE(listed.value("count").toInt(), 1);
    QCOMPARE(listed.value("alarms").toArray().at(0).toObject().value("kind").toString(), QStringLiteral("video_lost"));
    // The state reply is what it was.
    QVERIFY(m_station.commandPort.Ask("get radar.state").startsWith("{\"health\":\"OK\",\"timestamp\":"));

    // Acknowledging stops the flashing but does not end the alarm: the port still lists it, now
    // marked as acknowledged, because the spokes are still missing.
    QTest::mouseClick(bar->AcknowledgeButton("videolost"), Qt::LeftButton);
    QVERIFY(!bar->Flashing("videolost"));
    QVERIFY(m_station.commandPort.Ask("get radar.alarms").contains("\"acknowledged\":true"));

    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 30000);
    // The alarm clears by itself once the radar is in standby, so it gets its own wait after the
    // state change.
    QTRY_VERIFY_WITH_TIMEOUT(!tAlarmRecord::instance().Contains("videolost"), 10000);
    QVERIFY(bar->Lines().isEmpty());
    QVERIFY(m_station.commandPort.Ask("get radar.alarms").contains("\"count\":0"));
    const QString log = ServiceLogText();
    // The condition lasts through many checks, yet each event must be logged exactly once. The
    // trailing newline ties each match to a whole line ending.
    QCOMPARE(log.count("[ALARM]  raised: " + text + "\n"), 1);
    QCOMPARE(log.count("[ALARM]  acknowledged: " + text + "\n"), 1);
    QCOMPARE(log.count("[ALARM]  cleared: " + text + "\n"), 1);
}

void tst_VideoLostE2E::cleanupTestCase()
{
    m_station.Stop();
}

QTEST_MAIN(tst_VideoLostE2E)
#include "tst_videolost_e2e.moc"
