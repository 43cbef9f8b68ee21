// Half the spokes lost on the way from a transmitting radar, then the video
// whole again: the data strip says "VIDEO DEGRADED n %", the alarm bar and
// the command port carry the alarm while it lasts, and both clear once every
// spoke arrives again.
#include "alarmbar/tAlarmBar.h"
#include "alarms/tAlarmRecord.h"
#include "app/LogFile.h"
#include "display/tOperatorLayer.h"
#include "display/tQPPIFrame.h"
#include "display/tTabPPI.h"
#include "display/tVideoState.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "ScenarioStation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

class tst_VideoDegradedE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void halfTheSpokesLostThenWhole();
    void cleanupTestCase();

private:
    tScenarioStation m_station;
};

void tst_VideoDegradedE2E::initTestCase()
{
    // Half the spokes go missing for the first 15 s of transmission.
    m_station.Start("radar serial=SIMR-0001 model=V4 streams=1 warmup=1 rpm=48\n"
                    "discovery delay=0.05\n"
                    "fault spokes drop=0.5 until=15\n");
}

void tst_VideoDegradedE2E::halfTheSpokesLostThenWhole()
{
    Ui::GUIDemo* ui = m_station.window->Form();
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    ui->tabs->setCurrentWidget(ui->tabInstallation);
    ui->checkScannerPower->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 30000);
    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Transmit"), 30000);

    // Degraded, by about half, on the strip, the bar and the port.
    const tOperatorLayer* layer = m_station.window->TabPPI()->PPIFrame()->OperatorLayer();
    QTRY_VERIFY_WITH_TIMEOUT(layer->VideoText().startsWith("VIDEO DEGRADED"), 30000);
    const QRegularExpressionMatch share =
        QRegularExpression("^VIDEO DEGRADED (\\d+) %$").match(layer->VideoText());
    QVERIFY2(share.hasMatch(), qPrintable(layer->VideoText()));
    QVERIFY2(share.captured(1).toInt() >= 35 && share.captured(1).toInt() <= 65, qPrintable(layer->VideoText()));
    tAlarmBar* bar = m_station.window->AlarmBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->Line("videodegraded"), 10000);
    QVERIFY(bar->Line("videodegraded")->text().startsWith("Video degraded: "));
    const QJsonArray listed =
        QJsonDocument::fromJson(m_station.commandPort.Ask("get radar.alarms").toUtf8()).object().value("alarms").toArray();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.at(0).toObject().value("kind").toString(), QStringLiteral("video_degraded"));
    // The picture still counts as live: degraded is not lost.
    QCOMPARE(m_station.window->VideoState()->State(), eVideoState::Live);

    // Whole again: the strip and the alarm clear by themselves.
    QTRY_VERIFY_WITH_TIMEOUT(layer->VideoText().isEmpty(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!tAlarmRecord::instance().Contains("videodegraded"), 10000);
    QVERIFY(m_station.commandPort.Ask("get radar.alarms").contains("\"count\":0"));
    QVERIFY(ServiceLogText().contains("[ALARM]  cleared: Video degraded: "));
}

void tst_VideoDegradedE2E::cleanupTestCase()
{
    m_station.Stop();
}

QTEST_MAIN(tst_VideoDegradedE2E)
#include "tst_videodegraded_e2e.moc"
