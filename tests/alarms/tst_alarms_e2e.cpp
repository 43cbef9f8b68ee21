// Alarms from the simulated radar through the real main window: a ship in
// guard zone 1, a dangerous target and a radar error each raise a line in the
// alarm bar while another page is shown, flash, are acknowledged there, end
// when the radar says so, are logged once each way, and are listed by
// "get radar.alarms" on the real command port. Guard zone 1 flashes red on
// the PPI while its alarm lasts.
#include "alarmbar/tAlarmBar.h"
#include "alarms/tAlarmRecord.h"
#include "app/Config.h"
#include "app/LogFile.h"
#include "cmdport/MyRadarCommandThread.h"
#include "display/tTabPPI.h"
#include "radarlink/GUIDemo.h"
#include "tracking/tQTargetModel.h"
#include "tracking/tTabTargets.h"
#include "ui_GUIDemo.h"
#include "../radarlink/GuiTestSupport.h"
#include "CommandPortRunner.h"
#include "TestDataRoot.h"
#include "TestPorts.h"

#include <QRVClient/tImageClient.h>
#include <QRVClient/tTargetTrackingClient.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QtTest>

using namespace Vesmar::RadarSDK;

class tst_AlarmsE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dangerousTarget();
    void guardZoneIntrusion();
    void radarError();
    void newConnectionStartsWithoutAlarms();
    void cleanupTestCase();

private:
    int LogCount(const QString& what, const QString& text) const;
    // The alarms the command port lists, by id: acknowledged or not.
    QMap<QString, bool> PortAlarms();
    // An operator's view for the closing note, when asked for.
    void Shot(const QString& name);
    bool BarShows(const QString& id) const;

    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
    tCommandPortRunner m_commandPort;
};

int tst_AlarmsE2E::LogCount(const QString& what, const QString& text) const
{
    return ServiceLogText().count(QStringLiteral("[ALARM]  ") + what + QStringLiteral(": ") + text + QLatin1Char('\n'));
}

QMap<QString, bool> tst_AlarmsE2E::PortAlarms()
{
    QMap<QString, bool> alarms;
    const QString reply = m_commandPort.Ask("get radar.alarms");
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    if (!doc.isObject())
        qWarning() << "not JSON:" << reply;
    for (const QJsonValue& alarm : doc.object().value("alarms").toArray())
        alarms.insert(alarm.toObject().value("id").toString(), alarm.toObject().value("acknowledged").toBool());
    return alarms;
}

void tst_AlarmsE2E::Shot(const QString& name)
{
    const QByteArray dir = qgetenv("ALARM_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

bool tst_AlarmsE2E::BarShows(const QString& id) const
{
    tAlarmBar* bar = m_window->AlarmBar();
    return bar->isVisible() && bar->Line(id) && bar->Line(id)->isVisible();
}

void tst_AlarmsE2E::initTestCase()
{
    m_root = new TestDataRoot;
    // Alpha lies still 926 m ahead; Bravo closes from ahead to starboard and
    // passes 600 m off.
    useScenario(m_root->path() + "/scenario.txt", "radar serial=SIMR-0001 model=V4 streams=1 warmup=1 rpm=48\n"
                                                  "discovery delay=0.05\n"
                                                  "ownship heading=0 speed=0\n"
                                                  "target name=Alpha x=0 y=926 course=90 speed=0 size=80\n"
                                                  "target name=Bravo x=600 y=1600 course=180 speed=2 size=80\n");
    m_commandPort.StartOnFreePort(*m_root);
    QTRY_VERIFY_WITH_TIMEOUT(ServiceLogText().contains("[Cmd]    listening OK"), 30000);

    m_window = new GUIDemo;
    m_window->resize(1100, 950);
    m_window->show();
    Ui::GUIDemo* ui = m_window->Form();
    QTRY_VERIFY_WITH_TIMEOUT(ui->_comboMultiRadarSelect->count() > 0, 30000);
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    QVERIFY(ui->tabPPI->isEnabled());
    ui->checkScannerPower->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 30000);
    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Transmit"), 30000);
    ui->comboScannerRange->setCurrentIndex(ui->comboScannerRange->findText("1 Nm"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->PixelCellSize_mm(), 1808u, 30000);
    QVERIFY(m_window->AlarmBar()->Lines().isEmpty());
    // Video may take a moment to flow after the switch to transmit.
    QTRY_VERIFY_WITH_TIMEOUT(PortAlarms().isEmpty(), 30000);
}

void tst_AlarmsE2E::guardZoneIntrusion()
{
    Ui::GUIDemo* ui = m_window->Form();
    // The operator watches the PPI; the zone is set up on the radar behind it.
    ui->tabs->setCurrentWidget(ui->tabPPI);
    m_window->ImageClient()->SetGuardZoneSetup(0, 800, 1100, 0, 40);
    m_window->ImageClient()->SetGuardZoneAlarmSetup(0, EGZAlarmEntry);
    m_window->ImageClient()->SetGuardZoneEnable(0, true);
    const QString text = QStringLiteral("Guard zone 1: target entered");
    QTRY_VERIFY2_WITH_TIMEOUT(BarShows("guardzone1"), "guard zone 1 alarm line in the bar", 60000);
    QCOMPARE(m_window->AlarmBar()->Line("guardzone1")->text(), text);
    QVERIFY(m_window->AlarmBar()->Flashing("guardzone1"));
    QCOMPARE(ui->tabs->currentWidget(), ui->tabPPI);
    QCOMPARE(PortAlarms().value("guardzone1", true), false);

    // The zone flashes red on the picture: bright red is seen inside it.
    tQCustomFrame* ppi = m_window->TabPPI()->Frame();
    QVERIFY(m_window->ZoneOverlays()[0].alarm);
    // The zone flashes: once red has been seen it counts, whatever the phase
    // when the condition is read again.
    QColor seen;
    bool sawRed = false;
    bool sawOwnColour = false;
    auto redInZone = [ppi, &seen, &sawRed, &sawOwnColour] {
        int x = 0;
        int y = 0;
        ppi->PolarToPixel(1000.0 / ppi->MetresPerSample(), 12, x, y);
        seen = ppi->grab().toImage().pixelColor(x, y);
        sawRed = sawRed || (seen.red() > 120 && seen.green() < 60);
        sawOwnColour = sawOwnColour || (seen.red() > 60 && seen.green() > 60 && seen.blue() < 40);
        return sawRed && sawOwnColour;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(redInZone(), qPrintable("the guard zone flashing red and yellow on the PPI, last seen " + seen.name()), 10000);
    Shot("guardzone-ppi");
    ui->tabs->setCurrentWidget(ui->tabImage);
    QVERIFY(BarShows("guardzone1"));
    Shot("guardzone-image");

    QTest::mouseClick(m_window->AlarmBar()->AcknowledgeButton("guardzone1"), Qt::LeftButton);
    QVERIFY(!m_window->AlarmBar()->Flashing("guardzone1"));
    QCOMPARE(PortAlarms().value("guardzone1", false), true);
    QCOMPARE(LogCount("acknowledged", text), 1);

    // Cancelled on its own page, the radar ends the alarm.
    ui->tabs->setCurrentWidget(ui->tabGuardZone);
    ui->pushGuard1Cancel->click();
    QTRY_VERIFY2_WITH_TIMEOUT(!tAlarmRecord::instance().Contains("guardzone1"), "guard zone 1 alarm cleared", 30000);
    QVERIFY(!m_window->ZoneOverlays()[0].alarm);
    QVERIFY(!PortAlarms().contains("guardzone1"));
    QCOMPARE(LogCount("raised", text), 1);
    QCOMPARE(LogCount("cleared", text), 1);
    m_window->ImageClient()->SetGuardZoneEnable(0, false);
}

void tst_AlarmsE2E::dangerousTarget()
{
    Ui::GUIDemo* ui = m_window->Form();
    ui->tabs->setCurrentWidget(ui->tabTargets);
    ui->spinDangerZoneTime->setValue(3600);
    ui->spinDangerZoneDist->setValue(1000);
    QTRY_COMPARE_WITH_TIMEOUT(ui->editDangerZoneDist->text(), QStringLiteral("1000"), 30000);
    // Bravo is acquired from the true-motion picture's page; the operator then
    // turns to the Image page.
    ui->tabs->setCurrentWidget(ui->tabImage);
    m_window->TrackingClient()->Acquire(0, 1709, 21, EBearingVessel);
    tQTargetModel* model = m_window->TabTargets()->Model();
    QTRY_VERIFY2_WITH_TIMEOUT(model->rowCount() >= 1, "Bravo listed", 60000);
    const int32_t id = model->data(model->index(0, 1)).toInt();
    const QString key = QStringLiteral("target%1").arg(id);
    QTRY_VERIFY2_WITH_TIMEOUT(BarShows(key), "dangerous target line in the bar", 60000);
    const QString line = m_window->AlarmBar()->Line(key)->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^Dangerous target %1: CPA \\d+ m, TCPA \\d+:\\d\\d$").arg(id))
                 .match(line)
                 .hasMatch(),
             qPrintable(line));
    QCOMPARE(ui->tabs->currentWidget(), ui->tabImage);
    QVERIFY(m_window->AlarmBar()->Flashing(key));
    QCOMPARE(PortAlarms().value(key, true), false);
    Shot("dangerous-image");
    ui->tabs->setCurrentWidget(ui->tabPPITM);
    Shot("dangerous-ppitm");

    QTest::mouseClick(m_window->AlarmBar()->AcknowledgeButton(key), Qt::LeftButton);
    QVERIFY(!m_window->AlarmBar()->Flashing(key));
    QCOMPARE(PortAlarms().value(key, false), true);

    // Narrower limits make Bravo safe: the alarm ends.
    ui->tabs->setCurrentWidget(ui->tabTargets);
    ui->spinDangerZoneDist->setValue(100);
    QTRY_VERIFY2_WITH_TIMEOUT(!tAlarmRecord::instance().Contains(key), "dangerous target alarm cleared", 60000);
    QVERIFY(!PortAlarms().contains(key));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->AlarmBar()->Line(key), 5000);
    const QString log = ServiceLogText();
    QCOMPARE(log.count(QRegularExpression(QStringLiteral("\\[ALARM\\]  raised: Dangerous target %1: ").arg(id))), 1);
    QCOMPARE(log.count(QRegularExpression(QStringLiteral("\\[ALARM\\]  cleared: Dangerous target %1: ").arg(id))), 1);
    m_window->TrackingClient()->CancelAll();
}

void tst_AlarmsE2E::radarError()
{
    Ui::GUIDemo* ui = m_window->Form();
    ui->tabs->setCurrentWidget(ui->tabPPITM);
    m_window->ImageClient()->SimulateRadarError(EErrMagnetronHeater, 3, 4, ESimErrRaiseAndSet);
    const QString key = QStringLiteral("error0x00010001");
    QTRY_VERIFY2_WITH_TIMEOUT(BarShows(key), "radar error line in the bar", 30000);
    const QString text = m_window->AlarmBar()->Line(key)->text();
    QVERIFY2(text.startsWith("Radar error 0x00010001 ") && text.endsWith(" (3, 4)"), qPrintable(text));
    QCOMPARE(PortAlarms().value(key, true), false);
    QTest::mouseClick(m_window->AlarmBar()->AcknowledgeButton(key), Qt::LeftButton);
    // Still on the radar's active list: acknowledged, not gone.
    QCOMPARE(PortAlarms().value(key, false), true);
    m_window->ImageClient()->SimulateRadarError(EErrMagnetronHeater, 0, 0, ESimErrClear);
    QTRY_VERIFY2_WITH_TIMEOUT(!tAlarmRecord::instance().Contains(key), "radar error cleared", 30000);
    QVERIFY(!PortAlarms().contains(key));
    QCOMPARE(LogCount("raised", text), 1);
    QCOMPARE(LogCount("cleared", text), 1);
}

void tst_AlarmsE2E::newConnectionStartsWithoutAlarms()
{
    Ui::GUIDemo* ui = m_window->Form();
    m_window->ImageClient()->SimulateRadarError(EErrHighVoltage, 0, 0, ESimErrRaise);
    QTRY_VERIFY_WITH_TIMEOUT(tAlarmRecord::instance().Contains("error0x00010005"), 30000);
    ui->pushMultiRadarConnect->click();
    QVERIFY(!ui->tabPPI->isEnabled());
    QVERIFY(tAlarmRecord::instance().Snapshot().isEmpty());
    QVERIFY(PortAlarms().isEmpty());
    QVERIFY(m_window->AlarmBar()->Lines().isEmpty());
}

void tst_AlarmsE2E::cleanupTestCase()
{
    delete m_window;
    QVERIFY(m_commandPort.Stop());
    delete m_root;
}

QTEST_MAIN(tst_AlarmsE2E)
#include "tst_alarms_e2e.moc"
