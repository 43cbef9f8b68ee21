// Own ship and AIS end to end with real parts: the simulated ship's sensors
// send NMEA 0183 and AIS over UDP to Debian's gpsd, started by the test on
// free ports; the main window takes them from gpsd, and the command port
// says what it made of them. Own ship lies still and turns at 4 degrees a
// second; five ships lie about it, one without AIS, one whose AIS position
// is 150 m east of its echo, one of class B, one passing 300 m off.
#include "../alarms/CommandPortRunner.h"
#include "../radarlink/GuiTestSupport.h"
#include "GpsdRunner.h"
#include "TestDataRoot.h"
#include "alarms/tAlarmRecord.h"
#include "display/tOperatorLayer.h"
#include "display/tQCustomFrame.h"
#include "display/tTabPPI.h"
#include "ownship/tAisWatch.h"
#include "ownship/tGpsdClient.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

constexpr double kLat0 = 57.62;
constexpr double kLon0 = 11.70;
constexpr double kTurn_degps = 4.0;
constexpr double kPi = 3.14159265358979323846;

// Metres east and north of the start of a position.
QPointF Metres(double lat, double lon)
{
    return QPointF((lon - kLon0) * 111120.0 * std::cos(kLat0 * kPi / 180.0), (lat - kLat0) * 111120.0);
}

// Waits in real time. Each look asks the command port, which may take
// long on a loaded machine; QTRY_* counts its steps, not the time they take.
bool Until(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

double AngleBetween(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

} // namespace

class tst_SensorsE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void HeadingFollowsTheTurn();
    void AisTargetsWhereTheyAre();
    void CpaTcpaAndTheAlarm();
    void GpsdKilledStaleAndBack();
    void cleanupTestCase();

private:
    QJsonObject Ask(const QByteArray& command) { return QJsonDocument::fromJson(m_port.Ask(command).toUtf8()).object(); }
    QJsonObject AisTarget(const QString& name);

    TestDataRoot* m_root = nullptr;
    GpsdRunner* m_gpsd = nullptr;
    GUIDemo* m_window = nullptr;
    tCommandPortRunner m_port;
    QElapsedTimer m_sinceStart;
};

QJsonObject tst_SensorsE2E::AisTarget(const QString& name)
{
    for (const QJsonValue& v : Ask("get radar.ais").value("targets").toArray())
        if (v.toObject().value("name").toString() == name)
            return v.toObject();
    return {};
}

void tst_SensorsE2E::initTestCase()
{
    m_root = new TestDataRoot;
    m_gpsd = new GpsdRunner;
    QVERIFY(m_gpsd->Start());
    useScenario(m_root->path() + "/scenario.txt",
                "radar serial=SIMR-0001 model=V4 streams=1 warmup=1 rpm=48\n"
                "discovery delay=0.05\n"
                "sensors nmea=" + QByteArray::number(m_gpsd->UdpPort()) + " ais=" +
                    QByteArray::number(m_gpsd->AisPort()) + "\n"
                "ownship heading=0 speed=0 lat=57.62 lon=11.70 turn=4\n"
                "target name=Anchored x=1000 y=500 speed=0 size=60\n"
                "target name=Closer x=300 y=2000 course=180 speed=10 size=80\n"
                "target name=Silent x=-1500 y=0 speed=0 size=60 ais=none\n"
                "target name=Offset x=-800 y=-800 speed=0 size=60 aisdx=150\n"
                "target name=Yacht x=1500 y=-1500 speed=0 size=12 ais=B\n");
    m_port.StartOnFreePort(*m_root, "gpsd_host=127.0.0.1\ngpsd_port=" + QByteArray::number(m_gpsd->TcpPort()) + "\n");
    QTRY_VERIFY_WITH_TIMEOUT(ServiceLogText().contains("[Cmd]    listening OK"), 30000);

    // The simulated world's clock starts with the window's first look for radars.
    m_sinceStart.start();
    m_window = new GUIDemo;
    m_window->resize(1200, 950);
    m_window->show();
    Ui::GUIDemo* ui = m_window->Form();
    QVERIFY2(connectAndTransmit(ui), qPrintable(ui->editScannerState->text()));
    ui->tabs->setCurrentWidget(ui->tabTargets);
    ui->spinDangerZoneTime->setValue(3600);
    ui->spinDangerZoneDist->setValue(500);
    QTRY_COMPARE_WITH_TIMEOUT(ui->editDangerZoneDist->text(), QStringLiteral("500"), 30000);
    ui->tabs->setCurrentWidget(ui->tabPPI);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Gpsd()->State(), tGpsdClient::eState::Connected, 30000);
}

void tst_SensorsE2E::HeadingFollowsTheTurn()
{
    QVERIFY2(Until([&] { return Ask("get radar.ownship").contains("heading_deg") && Ask("get radar.ownship").contains("lat"); },
                   30000),
             qPrintable(m_port.Ask("get radar.ownship")));
    QJsonObject first = Ask("get radar.ownship");
    QElapsedTimer between;
    between.start();
    QCOMPARE(first.value("source").toString(), QStringLiteral("gpsd"));
    QCOMPARE(first.value("stale").toBool(true), false);
    const QPointF at = Metres(first.value("lat").toDouble(), first.value("lon").toDouble());
    QVERIFY2(std::hypot(at.x(), at.y()) < 1.0, qPrintable(QStringLiteral("%1, %2").arg(at.x()).arg(at.y())));
    QCOMPARE(first.value("sog_kn").toDouble(-1), 0.0);

    // Over three seconds the heading turns by 4 degrees a second.
    QTest::qWait(3000);
    const QJsonObject second = Ask("get radar.ownship");
    const double turned = std::fmod(second.value("heading_deg").toDouble() - first.value("heading_deg").toDouble() + 360.0, 360.0);
    const double expected = kTurn_degps * between.elapsed() / 1000.0;
    QVERIFY2(std::fabs(turned - expected) < 3.0, qPrintable(QStringLiteral("turned %1, expected %2").arg(turned).arg(expected)));

    // The heading line follows it (the radar's spokes carry the heading).
    tQCustomFrame* frame = m_window->TabPPI()->Frame();
    QVERIFY(Until([&] { return AngleBetween(frame->Heading(), Ask("get radar.ownship").value("heading_deg").toDouble()) < 12.0; },
                  10000));
    // And the state reply carries own ship, its fields before it as they were.
    const QJsonObject state = Ask("get radar.state");
    QCOMPARE(state.value("serial").toString(), QStringLiteral("SIMR-0001"));
    QCOMPARE(state.value("ownship").toObject().value("source").toString(), QStringLiteral("gpsd"));
}

void tst_SensorsE2E::AisTargetsWhereTheyAre()
{
    // Four ships with AIS, the silent one not among them; names come with
    // the static reports.
    QVERIFY2(Until([&] {
                 // A class B ship's name and its position come in reports of their own.
                 return Ask("get radar.ais").value("count").toInt() == 4 && AisTarget("YACHT").contains("range_m") &&
                        AisTarget("ANCHORED").contains("range_m") && AisTarget("OFFSET").contains("range_m");
             },
                   40000),
             qPrintable(m_port.Ask("get radar.ais")));
    QVERIFY(AisTarget("SILENT").isEmpty());
    struct tExpected
    {
        const char* name;
        double x, y;
        const char* shipClass;
    };
    // The offset ship's AIS says 150 m east of its echo.
    for (const tExpected& e : {tExpected{"ANCHORED", 1000, 500, "A"}, tExpected{"OFFSET", -650, -800, "A"},
                               tExpected{"YACHT", 1500, -1500, "B"}}) {
        const QJsonObject t = AisTarget(e.name);
        const QPointF at = Metres(t.value("lat").toDouble(), t.value("lon").toDouble());
        QVERIFY2(std::hypot(at.x() - e.x, at.y() - e.y) <= 10.0,
                 qPrintable(QStringLiteral("%1 at %2, %3").arg(e.name).arg(at.x()).arg(at.y())));
        QVERIFY2(std::fabs(t.value("range_m").toDouble() - std::hypot(e.x, e.y)) <= 10.0, e.name);
        QVERIFY2(AngleBetween(t.value("bearing_deg").toDouble(), std::atan2(e.x, e.y) * 180 / kPi) < 0.5, e.name);
        QCOMPARE(t.value("class").toString(), QString::fromLatin1(e.shipClass));
        QVERIFY(t.value("mmsi").toInt() > 257000100);
    }
    // The pictures have them too.
    const tOperatorLayer* layer = m_window->TabPPI()->Frame()->OperatorLayer();
    QTRY_COMPARE_WITH_TIMEOUT(layer->Ais().Targets().size(), 4, 5000);
}

void tst_SensorsE2E::CpaTcpaAndTheAlarm()
{
    // 300 m off own ship's position, 2000 m to run at 10 knots from the start.
    QVERIFY2(Until([&] { return AisTarget("CLOSER").contains("tcpa_s"); }, 30000), qPrintable(m_port.Ask("get radar.ais")));
    const QJsonObject t = AisTarget("CLOSER");
    const double sinceStart_s = m_sinceStart.elapsed() / 1000.0;
    const double tcpaAtStart = 2000.0 / (10 * 1852.0 / 3600.0);
    QVERIFY2(std::fabs(t.value("cpa_m").toDouble() - 300.0) <= 10.0, qPrintable(QString::number(t.value("cpa_m").toDouble())));
    QVERIFY2(std::fabs(t.value("tcpa_s").toDouble() + sinceStart_s - tcpaAtStart) <= 6.0,
             qPrintable(QStringLiteral("TCPA %1 after %2 s").arg(t.value("tcpa_s").toDouble()).arg(sinceStart_s)));
    QCOMPARE(t.value("sog_kn").toDouble(), 10.0);
    QCOMPARE(t.value("cog_deg").toDouble(), 180.0);

    // Inside the tracker's limits (500 m, an hour): dangerous, with the same
    // alarm as a dangerous radar target, named by its name.
    QVERIFY2(Until([&] { return AisTarget("CLOSER").value("dangerous").toBool(); }, 10000),
             qPrintable(m_port.Ask("get radar.ais")));
    QVERIFY(!AisTarget("ANCHORED").value("dangerous").toBool(true));
    const QString id = tAisWatch::AlarmId(uint32_t(t.value("mmsi").toInt()));
    QTRY_VERIFY_WITH_TIMEOUT(tAlarmRecord::instance().Contains(id), 5000);
    bool listed = false;
    for (const QJsonValue& v : Ask("get radar.alarms").value("alarms").toArray()) {
        const QJsonObject alarm = v.toObject();
        if (alarm.value("id").toString() != id)
            continue;
        listed = true;
        QCOMPARE(alarm.value("kind").toString(), QStringLiteral("dangerous_target"));
        QVERIFY2(alarm.value("text").toString().startsWith("Dangerous AIS target CLOSER: CPA 3"),
                 qPrintable(alarm.value("text").toString()));
    }
    QVERIFY(listed);
}

void tst_SensorsE2E::GpsdKilledStaleAndBack()
{
    QCOMPARE(Ask("get radar.ownship").value("stale").toBool(true), false);
    m_gpsd->Stop();
    QElapsedTimer sinceKill;
    sinceKill.start();
    QVERIFY2(Until([&] { return Ask("get radar.ownship").value("stale").toBool(); }, 6000),
             qPrintable(m_port.Ask("get radar.ownship")));
    QVERIFY(sinceKill.elapsed() <= 6000);
    const QJsonObject stale = Ask("get radar.ownship");
    QCOMPARE(stale.value("source").toString(), QStringLiteral("none"));
    QVERIFY(!stale.contains("heading_deg") && !stale.contains("lat"));
    QCOMPARE(Ask("get radar.state").value("ownship").toObject().value("stale").toBool(), true);

    QVERIFY(m_gpsd->Start());
    QVERIFY2(Until([&] { return Ask("get radar.ownship").value("source").toString() == QLatin1String("gpsd"); }, 60000),
             qPrintable(m_port.Ask("get radar.ownship")));
    QCOMPARE(Ask("get radar.ownship").value("stale").toBool(true), false);
}

void tst_SensorsE2E::cleanupTestCase()
{
    delete m_window;
    QVERIFY(m_port.Stop());
    delete m_gpsd;
    delete m_root;
}

QTEST_MAIN(tst_SensorsE2E)
#include "tst_sensors_e2e.moc"
