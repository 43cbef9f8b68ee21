// The real executable, headless, against a simulated radar: it connects by
// itself to the configured radar and the command port drives that radar.
#include "TestDataRoot.h"
#include "StationProcess.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// Runs one station process against a simulated radar and checks, over a single command connection,
// that commands take effect and show up in the reported state. The process, socket and data root
// are shared by the test functions, which Qt Test runs in the order of their declaration.
// initTestCase has to succeed first, and connectsByItselfOnce needs the radar still off. A typical
// check sends a command, compares the immediate reply, then polls the JSON state until the radar
// has followed.
class tst_ServiceRadar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void connectsByItselfOnce();
    void powerAndTransmit();
    void settingsComeBackAsTheRadarReportsThem_data();
    void settingsComeBackAsTheRadarReportsThem();
    void kickAndUnkick();
    void everyPowerValue_data();
    void everyPowerValue();
    void powerOff();
    void cleanupTestCase();

private:
    QJsonObject state();
    // One request is answered by one line, and the two must stay in step: a reply left unread
    // would be taken as the answer to the next command.
    QString command(const QByteArray& text)
    {
        m_socket.write(text + "\r\n");
        return readReplyLine(m_socket, 10000);
    }
    // Opens the day's file afresh on each call, so two calls show what the station wrote in
    // between. A file that cannot be opened reads as an empty string.
    QString log() const
    {
        QFile file(m_root->dataDir() + "Log_Radar_" + QDate::currentDate().toString("yyyy-MM-dd") + "_0.txt");
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    TestDataRoot* m_root = nullptr;
    QProcess m_station;
    QTcpSocket m_socket;
};

// Sends a new request on each call, so fields that must belong to the same moment have to be taken
// from one returned object. A reply that is not a JSON object gives an empty one, whose missing
// fields read as "" or 0.
QJsonObject tst_ServiceRadar::state()
{
    return QJsonDocument::fromJson(command("get radar.state").toUtf8()).object();
}

void tst_ServiceRadar::initTestCase()
{
    m_root = new TestDataRoot;
    const quint16 port = freeTcpPort();
    m_root->writeConfig("radar_command_port=" + QByteArray::number(port) + "\ntolvik_radar=SIMR-0001\n");
    QFile scenario(m_root->path() + "/scenario.txt");
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write("radar serial=SIMR-0001 model=V4 streams=1 warmup=2\ndiscovery delay=0.2\n");
    scenario.close();

    startStation(m_station, m_root->path(), scenario.fileName());
    QVERIFY(m_station.waitForStarted(5000));
    QVERIFY(connectWhenListening(m_socket, port));
    // The greeting has to be consumed here, or the first command would read it as its reply.
    QCOMPARE(readReplyLine(m_socket), QStringLiteral("[Radar cpp Server:]"));
}

void tst_ServiceRadar::cleanupTestCase()
{
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        QCOMPARE(command("set radar kill"), QStringLiteral("OK radar.kill"));
    QVERIFY(waitForStationExit(m_station));
    QCOMPARE(m_station.exitCode(), 0);
    // The root goes last, because the station works in its directory until it exits.
    delete m_root;
}

void tst_ServiceRadar::connectsByItselfOnce()
{
    QTRY_COMPARE_WITH_TIMEOUT(state().value("health").toString(), QStringLiteral("OK"), 60000);
    const QJsonObject s = state();
    QCOMPARE(s.value("serial").toString(), QStringLiteral("SIMR-0001"));
    // The radar is off, and the very first mode report says so.
    QTRY_COMPARE_WITH_TIMEOUT(state().value("power_mode").toString(), QStringLiteral("off"), 30000);
    QCOMPARE(state().value("power").toInt(), 0);

    const QString before = log();
    QVERIFY(before.contains("[AUTO]   tolvik_radar   = SIMR-0001"));
    QVERIFY(before.contains("[AUTO]   config valid   = true"));
    QCOMPARE(before.count("[AUTO]   detected radar = SIMR-0001"), 1);
    // Nothing more from auto-connect once it has matched.
    QTest::qWait(2500);
    QCOMPARE(log().count("[AUTO]"), before.count("[AUTO]"));
}

void tst_ServiceRadar::powerAndTransmit()
{
    QCOMPARE(command("set radar.power transmit"), QStringLiteral("OK radar.power transmit"));
    // The radar warms up first, then transmits.
    QTRY_COMPARE_WITH_TIMEOUT(state().value("power").toInt(), 3, 60000);
    const QJsonObject s = state();
    QCOMPARE(s.value("transmit").toInt(), 1);
    QCOMPARE(s.value("power_mode").toString(), QStringLiteral("transmit"));
}

void tst_ServiceRadar::settingsComeBackAsTheRadarReportsThem_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    // A request for 3000 m is answered with 2778 m, which is 1.5 x 1852 m and so 1.5 nautical
    // miles. The reply already names that value, not the one asked for.
    QTest::newRow("range") << QByteArray("set radar.range 3000") << "OK radar.range 2778" << "range" << 2778;
    QTest::newRow("gain") << QByteArray("set radar.gain 40") << "OK radar.gain 40" << "gain" << 40;
    QTest::newRow("sea") << QByteArray("set radar.sea 80") << "OK radar.sea 80" << "sea" << 80;
    QTest::newRow("rain") << QByteArray("set radar.rain 30") << "OK radar.rain 30" << "rain" << 30;
    QTest::newRow("ftc") << QByteArray("set radar.ftc 60") << "OK radar.ftc 60" << "ftc" << 60;
}

void tst_ServiceRadar::settingsComeBackAsTheRadarReportsThem()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, field);
    QFETCH(int, value);
    // QTEST looks up the expected text in the row's "reply" column itself, so that column is not
    // fetched above.
    QTEST(command(sent), "reply");
    QTRY_COMPARE_WITH_TIMEOUT(state().value(field).toInt(), value, 30000);
    if (field == "range")
        QCOMPARE(state().value("range_text").toString(), QStringLiteral("1.5nm"));
}

// Starts with unkick so that the kick after it is a real change, from 0 to 1. The state is read
// without retry, so the new value has to be there once the command is acknowledged.
void tst_ServiceRadar::kickAndUnkick()
{
    QCOMPARE(command("set radar.power unkick"), QStringLiteral("OK radar.power unkick"));
    QCOMPARE(state().value("kick").toInt(), 0);
    QCOMPARE(command("set radar.power kick"), QStringLiteral("OK radar.power kick"));
    QCOMPARE(state().value("kick").toInt(), 1);
}

void tst_ServiceRadar::everyPowerValue_data()
{
    // Each row first brings the radar to its own starting state, so rows and
    // functions do not depend on what ran before them.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<int>("fromPower");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("transmit");
    // The numbers are the power codes of the state: 0 off, 2 standby, 3 transmit. The transmit
    // flag is expected to be 1 only with code 3.
    QTest::newRow("off from transmit") << QByteArray("transmit") << 3 << QByteArray("set radar.power off")
                                       << "OK radar.power off" << 0 << 0;
    QTest::newRow("standby from off") << QByteArray("off") << 0 << QByteArray("set radar.power standby")
                                      << "OK radar.power standby" << 2 << 0;
    QTest::newRow("standby from transmit") << QByteArray("transmit") << 3 << QByteArray("set radar.power standby")
                                           << "OK radar.power standby" << 2 << 0;
    QTest::newRow("transmit from off") << QByteArray("off") << 0 << QByteArray("set radar.power transmit")
                                       << "OK radar.power transmit" << 3 << 1;
    QTest::newRow("transmit from standby") << QByteArray("standby") << 2 << QByteArray("set radar.power transmit")
                                           << "OK radar.power transmit" << 3 << 1;
    // "on" is not one of the port's power words: refused, nothing sent.
    QTest::newRow("on from standby") << QByteArray("standby") << 2 << QByteArray("set radar.power on") << "ERR cmd"
                                     << 2 << 0;
}

void tst_ServiceRadar::everyPowerValue()
{
    QFETCH(QByteArray, from);
    QFETCH(int, fromPower);
    QFETCH(QByteArray, sent);
    QFETCH(int, power);
    QFETCH(int, transmit);
    QTRY_COMPARE_WITH_TIMEOUT(state().value("health").toString(), QStringLiteral("OK"), 60000);
    QCOMPARE(command("set radar.power " + from), "OK radar.power " + QString::fromLatin1(from));
    // The starting state has to be reached before the tested command goes out, otherwise a late
    // report of the first change could be mistaken for the result of the second.
    QTRY_COMPARE_WITH_TIMEOUT(state().value("power").toInt(), fromPower, 60000);

    QTEST(command(sent), "reply");
    QTRY_COMPARE_WITH_TIMEOUT(state().value("power").toInt(), power, 60000);
    const QJsonObject s = state();
    QCOMPARE(s.value("transmit").toInt(), transmit);
    // The power code is the index into the list: 2 gives "standby", 3 gives "transmit".
    QCOMPARE(s.value("power_mode").toString(),
             QStringList({"off", "connect", "standby", "transmit"}).at(power));
}

// The last row of everyPowerValue leaves the radar in standby, so in a full run this goes from 2
// to 0, while the rows test off only from transmit.
void tst_ServiceRadar::powerOff()
{
    QCOMPARE(command("set radar.power off"), QStringLiteral("OK radar.power off"));
    QTRY_COMPARE_WITH_TIMEOUT(state().value("power").toInt(), 0, 30000);
    QCOMPARE(state().value("transmit").toInt(), 0);
}

QTEST_GUILESS_MAIN(tst_ServiceRadar)
#include "tst_serviceradar.moc"
