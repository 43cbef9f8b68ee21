// The collision chain through the real main window and the simulated radar,
// on the watch that showed its faults (eight ships closing on collision
// courses, two buoys: eight-ships-closing.txt): every ship tracked and
// dangerous; a cut of the range from 3 NM to 3/4 NM and then standby leave
// every dangerous ship with an alarm at every moment (its danger alarm or a
// "Target lost" alarm that waits for the operator), listed on the command
// port; a 360-degree guard zone is not monitored in standby, and says so.
#include "alarmbar/tAlarmBar.h"
#include "alarms/tAlarmMonitor.h"
#include "alarms/tAlarmRecord.h"
#include "app/Config.h"
#include "app/LogFile.h"
#include "display/tOperatorLayer.h"
#include "display/tTabPPI.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "../radarlink/GuiTestSupport.h"
#include "CommandPortRunner.h"
#include "TestDataRoot.h"

#include <QRVClient/tImageClient.h>
#include <QRVClient/tTargetTrackingClient.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <cmath>

using namespace Vesmar::RadarSDK;

namespace {

// The ships of the scenario file: start east and north of own ship, metres,
// course and speed in knots.
struct tShip
{
    double x, y, course, speed_kn;
};
const tShip kShips[] = {
    {0, 3000, 180, 12},     {2475, 2475, 225, 14}, {4000, 0, 270, 16},  {1768, -1768, 315, 10},
    {-1539, -4229, 20, 18}, {-1128, -410, 70, 5},  {-953, 550, 120, 4}, {-650, 1126, 150, 5},
};
constexpr int kShipCount = int(sizeof kShips / sizeof kShips[0]);
constexpr double kKnot = 1852.0 / 3600.0;

} // namespace

class tst_CollisionE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyShipTrackedAndDangerous();
    void rangeCutKeepsEveryAlarm();
    void standbyKeepsEveryAlarmAndUnwatchesTheZone();
    void cleanupTestCase();

private:
    // Every dangerous ship has its danger alarm or its lost alarm now;
    // false (and which one lacks both in `missing`) otherwise.
    bool EveryShipHasAnAlarm(QString& missing) const;
    int LostAlarms(const QString& why) const;
    QStringList PortAlarmKinds();

    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
    tCommandPortRunner m_commandPort;
    QElapsedTimer m_sinceStart;
    QList<int32_t> m_ids;
};

bool tst_CollisionE2E::EveryShipHasAnAlarm(QString& missing) const
{
    const tAlarmRecord& record = tAlarmRecord::instance();
    for (const int32_t id : m_ids) {
        if (!record.Contains(tAlarmMonitor::TargetId(id)) && !record.Contains(tAlarmMonitor::TargetLostId(id))) {
            missing = QString::number(id);
            return false;
        }
    }
    return true;
}

int tst_CollisionE2E::LostAlarms(const QString& why) const
{
    int count = 0;
    for (const tAlarm& alarm : tAlarmRecord::instance().Snapshot())
        count += alarm.kind == eAlarmKind::TargetLost && alarm.text.startsWith("Target lost: dangerous target ") &&
                         alarm.text.contains("(" + why + ")")
                     ? 1
                     : 0;
    return count;
}

QStringList tst_CollisionE2E::PortAlarmKinds()
{
    QStringList kinds;
    const QJsonDocument doc = QJsonDocument::fromJson(m_commandPort.Ask("get radar.alarms").toUtf8());
    for (const QJsonValue& alarm : doc.object().value("alarms").toArray())
        kinds.append(alarm.toObject().value("kind").toString());
    return kinds;
}

void tst_CollisionE2E::initTestCase()
{
    m_root = new TestDataRoot;
    QFile scenario(QStringLiteral(COLLISION_SCENARIO));
    QVERIFY(scenario.open(QIODevice::ReadOnly));
    useScenario(m_root->path() + "/scenario.txt", scenario.readAll());
    m_commandPort.StartOnFreePort(*m_root);
    QTRY_VERIFY_WITH_TIMEOUT(ServiceLogText().contains("[Cmd]    listening OK"), 30000);

    // The simulated world's clock starts with the window's first look for
    // radars: the ships are where this clock says, within a second or two.
    m_sinceStart.start();
    m_window = new GUIDemo;
    m_window->resize(1200, 950);
    m_window->show();
    Ui::GUIDemo* ui = m_window->Form();
    QVERIFY2(connectAndTransmit(ui), qPrintable(ui->editScannerState->text()));
    ui->comboScannerRange->setCurrentIndex(ui->comboScannerRange->findText("3 Nm"));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->PixelCellSize_mm() > 5000u, 30000); // 5556 m in 1024 samples
    ui->tabs->setCurrentWidget(ui->tabTargets);
    ui->spinDangerZoneTime->setValue(3600);
    ui->spinDangerZoneDist->setValue(500);
    QTRY_COMPARE_WITH_TIMEOUT(ui->editDangerZoneDist->text(), QStringLiteral("500"), 30000);
    ui->tabs->setCurrentWidget(ui->tabPPI);
}

void tst_CollisionE2E::everyShipTrackedAndDangerous()
{
    // Each ship acquired where it is now, as an operator clicks on its echo.
    const double t = m_sinceStart.elapsed() / 1000.0;
    for (const tShip& ship : kShips) {
        const double c = ship.course * M_PI / 180.0;
        const double x = ship.x + std::sin(c) * ship.speed_kn * kKnot * t;
        const double y = ship.y + std::cos(c) * ship.speed_kn * kKnot * t;
        double bearing = std::atan2(x, y) * 180.0 / M_PI;
        if (bearing < 0)
            bearing += 360.0;
        QVERIFY(m_window->TrackingClient()->Acquire(0, uint32_t(std::lround(std::hypot(x, y))),
                                                    uint16_t(std::lround(bearing)) % 360, EBearingNorth));
    }
    // Eight danger alarms, one per ship.
    auto dangerIds = [] {
        QList<int32_t> ids;
        for (const tAlarm& alarm : tAlarmRecord::instance().Snapshot())
            if (alarm.kind == eAlarmKind::DangerousTarget)
                ids.append(alarm.id.mid(6).toInt());
        return ids;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(dangerIds().size() == kShipCount,
                              qPrintable(QStringLiteral("%1 of 8 dangerous").arg(dangerIds().size())), 90000);
    m_ids = dangerIds();
    QCOMPARE(PortAlarmKinds().count("dangerous_target"), kShipCount);
}

void tst_CollisionE2E::rangeCutKeepsEveryAlarm()
{
    QVERIFY(m_ids.size() == kShipCount);
    Ui::GUIDemo* ui = m_window->Form();
    ui->comboScannerRange->setCurrentIndex(ui->comboScannerRange->findText("3/4 Nm"));
    // Five ships are beyond the new range: the tracker loses them. At no
    // moment is a ship without an alarm.
    QString missing;
    QElapsedTimer watch;
    watch.start();
    while (LostAlarms("out of range") < 5 && watch.elapsed() < 60000) {
        QVERIFY2(EveryShipHasAnAlarm(missing), qPrintable("ship " + missing + " without an alarm"));
        QTest::qWait(20);
    }
    QCOMPARE(LostAlarms("out of range"), 5);
    QVERIFY(EveryShipHasAnAlarm(missing));
    const QStringList kinds = PortAlarmKinds();
    QCOMPARE(kinds.count("target_lost"), 5);
    QCOMPARE(kinds.count("dangerous_target"), 3);
    // The bar shows the dangerous ships first and counts the rest.
    tAlarmBar* bar = m_window->AlarmBar();
    QCOMPARE(bar->Lines().size(), tAlarmBar::kRows - 1);
    QVERIFY(bar->Lines().value(0).startsWith("Dangerous target "));
    QCOMPARE(bar->MoreText(), QStringLiteral("+%1 more").arg(kShipCount - (tAlarmBar::kRows - 1)));
}

void tst_CollisionE2E::standbyKeepsEveryAlarmAndUnwatchesTheZone()
{
    QVERIFY(m_ids.size() == kShipCount);
    Ui::GUIDemo* ui = m_window->Form();
    // Guard zone 1 all round own ship, 200 to 1000 m.
    m_window->ImageClient()->SetGuardZoneSetup(0, 200, 1000, 0, 360);
    m_window->ImageClient()->SetGuardZoneAlarmSetup(0, EGZAlarmEntry);
    m_window->ImageClient()->SetGuardZoneEnable(0, true);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->ZoneOverlays()[0].enabled && m_window->ZoneOverlays()[0].fullCircle, 30000);

    ui->checkScannerTransmit->click();
    QString missing;
    QElapsedTimer watch;
    watch.start();
    while (LostAlarms("radar not transmitting") < 3 && watch.elapsed() < 60000) {
        QVERIFY2(EveryShipHasAnAlarm(missing), qPrintable("ship " + missing + " without an alarm"));
        QTest::qWait(20);
    }
    QCOMPARE(ui->editScannerState->text(), QStringLiteral("Standby"));
    QCOMPARE(LostAlarms("radar not transmitting"), 3);
    QCOMPARE(LostAlarms("out of range"), 5);
    QTRY_VERIFY_WITH_TIMEOUT(tAlarmRecord::instance().Contains("zonenotmonitored1"), 10000);
    QVERIFY(!tAlarmRecord::instance().Contains("guardzone1"));
    // Eight lost targets come first on the bar; the zone's line is in the record.
    QString zoneText;
    for (const tAlarm& alarm : tAlarmRecord::instance().Snapshot())
        if (alarm.id == QLatin1String("zonenotmonitored1"))
            zoneText = alarm.text;
    QCOMPARE(zoneText, QStringLiteral("Guard zone 1 not monitored: radar in standby"));
    QStringList kinds = PortAlarmKinds();
    QCOMPARE(kinds.count("target_lost"), kShipCount);
    QCOMPARE(kinds.count("zone_not_monitored"), 1);
    QCOMPARE(kinds.count("dangerous_target"), 0);

    // Only the operator ends a lost-target alarm: the first line of the bar.
    QString first;
    for (const int32_t id : m_ids)
        if (m_window->AlarmBar()->AcknowledgeButton(tAlarmMonitor::TargetLostId(id)) && first.isEmpty())
            first = tAlarmMonitor::TargetLostId(id);
    QVERIFY(!first.isEmpty());
    QTest::mouseClick(m_window->AlarmBar()->AcknowledgeButton(first), Qt::LeftButton);
    QVERIFY(!tAlarmRecord::instance().Contains(first));
    QCOMPARE(PortAlarmKinds().count("target_lost"), kShipCount - 1);

    // Transmitting again, the zone is watched again.
    ui->checkScannerTransmit->click();
    QTRY_VERIFY_WITH_TIMEOUT(!tAlarmRecord::instance().Contains("zonenotmonitored1"), 30000);
    m_window->ImageClient()->SetGuardZoneEnable(0, false);
}

void tst_CollisionE2E::cleanupTestCase()
{
    delete m_window;
    QVERIFY(m_commandPort.Stop());
    delete m_root;
}

QTEST_MAIN(tst_CollisionE2E)
#include "tst_collision_e2e.moc"
