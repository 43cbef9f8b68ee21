// The Signal K Radar API's controls against the real station (the executable,
// headless) and its simulated radar, over real sockets: a change through the
// API reaches the radar as the command port's own does, and "get radar.state"
// follows; who may change anything, and what a bad body gets.
#include "TestDataRoot.h"
#include "StationProcess.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <cmath>

namespace {

// One parsed reply. The default status 0 is no HTTP code, so a request that could not bind or
// connect fails a check on 200, 403 or 404 by itself.
struct HttpReply
{
    int status = 0;
    QByteArray body;
    // Anything but a JSON object, an empty body or an array included, gives an empty object.
    // Lookups then fall back to their defaults, so a test that expects false has to pass true as
    // the default to catch a missing key.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// A plain char pointer, so callers wrap it in QByteArray before adding a path. The serial at the
// end must be the one the scenario in initTestCase gives the radar.
const char* const kRadar = "/signalk/v2/api/vessels/self/radars/SIMR-0001";

// One request over a fresh connection, from `source` (any loopback address).
HttpReply request(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& body = QByteArray(),
                  const QHostAddress& source = QHostAddress::LocalHost)
{
    HttpReply reply;
    QTcpSocket socket;
    if (!socket.bind(source))
        return reply;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return reply;
    // Connection: close lets the station end the reply by hanging up, so the read loop below needs
    // no Content-Length.
    QByteArray text = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    // Null, not empty: the default argument sends no content headers, while an empty but non-null
    // body would still announce a length of 0.
    if (!body.isNull())
        text += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(text + "\r\n" + body);
    QByteArray all;
    QElapsedTimer timer;
    timer.start();
    // Ends when the station closes the connection or after 20 s. The short wait inside only paces
    // the look at both conditions; running out of its 200 ms is no error.
    while (timer.elapsed() < 20000 && socket.state() == QAbstractSocket::ConnectedState)
        if (socket.waitForReadyRead(200))
            all += socket.readAll();
    // The last bytes may arrive together with the close, which ends the loop before they are read.
    all += socket.readAll();
    const int end = all.indexOf("\r\n\r\n");
    // In "HTTP/1.1 200 OK" the code is the three characters from index 9. An empty reply gives 0.
    reply.status = all.mid(9, 3).toInt();
    reply.body = end < 0 ? QByteArray() : all.mid(end + 4);
    return reply;
}

} // namespace

// One station process and one command connection serve every test. Qt Test runs the slots in the
// order declared, and what a test sets in the radar stays set for those after it; init() puts back
// only the configuration. A change goes in through put(), and its effect is looked for in state()
// from the command port, in control() from the API and in log().
class tst_SignalKControl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void listsTheRadarFromItsSerial();
    void capabilitiesInSiUnits();
    void putReachesTheRadar_data();
    void putReachesTheRadar();
    void guardZoneThroughTheApi();
    void badBodiesAre400AndChangeNothing_data();
    void badBodiesAre400AndChangeNothing();
    void refusedWhenControlIsOff();
    void onlyAddressesInTheAllowList_data();
    void onlyAddressesInTheAllowList();

private:
    // The radar as the command port tells it, a second view that does not pass through the API
    // under test.
    QJsonObject state();
    // One line out, one line back. The replies carry no number to match them by, so each must be
    // read before the next command, or every later answer is taken for the wrong one.
    QString command(const QByteArray& text)
    {
        m_socket.write(text + "\r\n");
        return readReplyLine(m_socket, 10000);
    }
    // Opened and read afresh on each call, since the station goes on writing while the tests run.
    QString log() const
    {
        QFile file(m_root->dataDir() + "Log_Radar_" + QDate::currentDate().toString("yyyy-MM-dd") + "_0.txt");
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    // Rewrites the whole file: ports and serial stay, and a key left out of `extra` is back at its
    // default. The station is not restarted, so it has to take up the change while running.
    void configure(const QByteArray& extra)
    {
        m_root->writeConfig(m_baseConfig + extra);
    }
    HttpReply put(const QByteArray& control, const QByteArray& body, const QHostAddress& source = QHostAddress::LocalHost)
    {
        return request(m_webPort, "PUT", QByteArray(kRadar) + "/controls/" + control, body, source);
    }
    QJsonObject control(const QByteArray& id)
    {
        return request(m_webPort, "GET", QByteArray(kRadar) + "/controls/" + id).json();
    }

    // Made in initTestCase and deleted in cleanupTestCase, because the station's files lie in it
    // for the whole run.
    TestDataRoot* m_root = nullptr;
    QProcess m_station;
    QTcpSocket m_socket;
    quint16 m_webPort = 0;
    QByteArray m_baseConfig;
};

QJsonObject tst_SignalKControl::state()
{
    return QJsonDocument::fromJson(command("get radar.state").toUtf8()).object();
}

void tst_SignalKControl::initTestCase()
{
    m_root = new TestDataRoot;
    const quint16 port = freeTcpPort();
    m_webPort = freeTcpPort();
    // The part of the configuration that must be the same in every rewrite; configure() adds the
    // rest after it.
    m_baseConfig = "radar_command_port=" + QByteArray::number(port) + "\ntolvik_radar=SIMR-0001\nradar_web_port=" +
                   QByteArray::number(m_webPort) + "\n";
    // Written before the station starts, which needs its ports from it.
    configure("radar_web_control=1\n");
    QFile scenario(m_root->path() + "/scenario.txt");
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write("radar serial=SIMR-0001 model=V4 streams=1 warmup=2\ndiscovery delay=0.2\n");
    // Closing flushes the text, so the station finds a complete scenario when it starts.
    scenario.close();

    startStation(m_station, m_root->path(), scenario.fileName());
    QVERIFY(m_station.waitForStarted(5000));
    QVERIFY(connectWhenListening(m_socket, port));
    // The greeting has to be read here, or the first command would get it as its reply.
    QCOMPARE(readReplyLine(m_socket), QStringLiteral("[Radar cpp Server:]"));
    // Each try sends a new "get radar.state", until the simulated radar has been discovered and
    // reports itself healthy.
    QTRY_COMPARE_WITH_TIMEOUT(state().value("health").toString(), QStringLiteral("OK"), 60000);
    // The setup report has come: the API knows the radar's modes.
    QTRY_VERIFY_WITH_TIMEOUT(control("gain").contains("auto"), 30000);
}

void tst_SignalKControl::cleanupTestCase()
{
    // Without a connection, as after a failed start, there is no way to ask the station to stop.
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        QCOMPARE(command("set radar kill"), QStringLiteral("OK radar.kill"));
    // The exit code means something only once the process has ended, and the data directory may go
    // only after that too.
    QVERIFY(waitForStationExit(m_station));
    QCOMPARE(m_station.exitCode(), 0);
    delete m_root;
}

void tst_SignalKControl::init()
{
    // Qt Test calls this before every test and every data row, so a row that switched control off
    // or set an allow list does not reach the next one.
    configure("radar_web_control=1\n");
}

void tst_SignalKControl::listsTheRadarFromItsSerial()
{
    const QJsonObject list = request(m_webPort, "GET", "/signalk/v2/api/vessels/self/radars").json();
    QVERIFY(!list.value("version").toString().isEmpty());
    const QJsonObject radars = list.value("radars").toObject();
    // Compares the whole key list: the serial must be there, and no second radar.
    QCOMPARE(radars.keys(), QStringList{"SIMR-0001"});
    const QJsonObject entry = radars.value("SIMR-0001").toObject();
    for (const char* field : {"name", "brand", "radarIpAddress"})
        QVERIFY2(entry.value(field).isString(), field);
    // "_default" is the connected radar, and so is its id.
    QJsonObject byDefault = request(m_webPort, "GET", "/signalk/v2/api/vessels/self/radars/_default").json();
    // take() also removes the id, which the list gives as the key and not inside the entry. What
    // is left can then be compared whole with the entry.
    QCOMPARE(byDefault.take("id").toString(), QStringLiteral("SIMR-0001"));
    QCOMPARE(byDefault, entry);
    QCOMPARE(request(m_webPort, "GET", "/signalk/v2/api/vessels/self/radars/SIMR-0002").status, 404);
    const QJsonObject discovery = request(m_webPort, "GET", "/signalk").json();
    // The address expected is the host as request() sends it in its Host header, without a port,
    // although the station listens on m_webPort.
    QCOMPARE(discovery.value("endpoints").toObject().value("v1").toObject().value("signalk-ws").toString(),
             QStringLiteral("ws://127.0.0.1/signalk/v1/stream"));
}

void tst_SignalKControl::capabilitiesInSiUnits()
{
    const QJsonObject caps = request(m_webPort, "GET", QByteArray(kRadar) + "/capabilities").json();
    const QJsonArray ranges = caps.value("supportedRanges").toArray();
    // The radar's range table in metres, 1/64 nm to its largest range.
    QCOMPARE(ranges.first().toInt(), 29);
    // One nautical mile.
    QVERIFY(ranges.contains(1852));
    QCOMPARE(caps.value("minRange").toInt(), 29);
    QCOMPARE(caps.value("maxRange").toInt(), ranges.last().toInt());
    QCOMPARE(caps.value("spokesPerRevolution").toInt(), 2048);
    QCOMPARE(caps.value("maxSpokeLength").toInt(), 1024);
    QCOMPARE(caps.value("pixelValues").toInt(), 16);
    // The default is true, so a missing key fails here instead of passing for false.
    QCOMPARE(caps.value("hasDoppler").toBool(true), false);
    QCOMPARE(caps.value("legend").toObject().value("pixels").toArray().size(), 16);
    const QJsonObject controls = caps.value("controls").toObject();
    const QJsonObject power = controls.value("power").toObject();
    // Four power values are described but only 1 (standby) and 2 (transmit) may be set; the
    // bad-body rows try 0 and 3.
    QCOMPARE(power.value("validValues").toArray(), (QJsonArray{1, 2}));
    QCOMPARE(power.value("values").toArray().size(), 4);
    QCOMPARE(controls.value("gain").toObject().value("hasAuto").toBool(), true);
    QCOMPARE(controls.value("rain").toObject().value("hasAuto").toBool(true), false);
    for (const char* id : {"range", "sea", "guardZone1", "guardZone2", "serialNumber", "firmwareVersion", "operatingTime"})
        QVERIFY2(controls.contains(id), id);
    QCOMPARE(controls.value("serialNumber").toObject().value("readOnly").toBool(), true);
    QCOMPARE(control("serialNumber").value("value").toString(), QStringLiteral("SIMR-0001"));
}

void tst_SignalKControl::putReachesTheRadar_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("field");
    // The number in the command port's state, which for power is not the API's: API 2 (transmit)
    // is 3 there, API 1 (standby) is 2.
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("logged");
    // Power first: the radar warms up, then transmits.
    QTest::newRow("power transmit") << QByteArray("power") << QByteArray(R"({"value":2})") << "power" << 3
                                    << "power transmit";
    // 1.5 nm x 1852 = 2778 m: the unit is converted on the way in, and state and log are in
    // metres.
    QTest::newRow("range in nm") << QByteArray("range") << QByteArray(R"({"value":1.5,"units":"nm"})") << "range" << 2778
                                 << "range 2778 m";
    QTest::newRow("range in m") << QByteArray("range") << QByteArray(R"({"value":5556})") << "range" << 5556
                                << "range 5556 m";
    QTest::newRow("gain") << QByteArray("gain") << QByteArray(R"({"value":40,"auto":false})") << "gain" << 40
                          << "gain 40 %";
    QTest::newRow("rain") << QByteArray("rain") << QByteArray(R"({"value":30})") << "rain" << 30 << "rain 30 %";
    // Takes the value by name where the first row used the number. As the last row it also leaves
    // the radar in standby for the tests that follow.
    QTest::newRow("power standby") << QByteArray("power") << QByteArray(R"({"value":"standby"})") << "power" << 2
                                   << "power standby";
}

void tst_SignalKControl::putReachesTheRadar()
{
    QFETCH(QByteArray, control);
    QFETCH(QByteArray, body);
    QFETCH(QString, field);
    QFETCH(int, expected);
    QFETCH(QString, logged);
    const HttpReply reply = put(control, body);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().value("state").toString(), QStringLiteral("COMPLETED"));
    // The reply comes before the radar has reported the change, so the state is polled. The long
    // limit leaves room for the warm-up in the power row.
    QTRY_COMPARE_WITH_TIMEOUT(state().value(field).toInt(), expected, 60000);
    QVERIFY2(log().contains("[SignalK] 127.0.0.1: " + logged), qPrintable(logged));
    // The API reads back what the radar reports.
    const QJsonObject now = this->control(control);
    // Turns the state's power number back into the API's: 3 gives 2, and 2 gives 1.
    if (field == "power")
        QCOMPARE(now.value("value").toInt(), expected == 3 ? 2 : 1);
    else
        QCOMPARE(now.value("value").toInt(), expected);
}

void tst_SignalKControl::guardZoneThroughTheApi()
{
    // Sent in degrees and nautical miles, read back below in radians and metres.
    const HttpReply reply = put("guardZone2", R"({"value":{"enabled":true,"startAngle":30,"endAngle":90,)"
                                              R"("startDistance":0.25,"endDistance":0.5},"units":"deg","distanceUnits":"nm"})");
    QCOMPARE(reply.status, 200);
    QTRY_VERIFY_WITH_TIMEOUT(control("guardZone2").value("enabled").toBool(), 30000);
    const QJsonObject zone = control("guardZone2");
    // 0.25 nm x 1852 = 463 m, and 0.5 nm = 926 m.
    QCOMPARE(zone.value("startDistance").toInt(), 463);
    QCOMPARE(zone.value("endDistance").toInt(), 926);
    // 30 degrees is 0.5236 rad; the tolerance of 0.001 rad is about 0.06 degrees.
    QVERIFY(std::fabs(zone.value("startAngle").toDouble() - qDegreesToRadians(30.0)) < 1e-3);
    QVERIFY(std::fabs(zone.value("endAngle").toDouble() - qDegreesToRadians(90.0)) < 1e-3);
    QVERIFY(log().contains("[SignalK] 127.0.0.1: guardZone2 on 30..90 deg 463..926 m"));
    // Switched off, the ring stays.
    QCOMPARE(put("guardZone2", R"({"value":{"enabled":false}})").status, 200);
    QTRY_VERIFY_WITH_TIMEOUT(!control("guardZone2").value("enabled").toBool(true), 30000);
    QCOMPARE(control("guardZone2").value("endDistance").toInt(), 926);
}

void tst_SignalKControl::badBodiesAre400AndChangeNothing_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QByteArray>("body");
    // A piece of the error message that tells this refusal from the others, since the status is
    // 400 in every row.
    QTest::addColumn<QString>("named");
    QTest::newRow("not JSON") << QByteArray("gain") << QByteArray("{\"value\":") << "not JSON";
    QTest::newRow("unknown control") << QByteArray("loudness") << QByteArray(R"({"value":1})") << "unknown control";
    QTest::newRow("gain above 100") << QByteArray("gain") << QByteArray(R"({"value":101})") << "out of range";
    QTest::newRow("gain below 0") << QByteArray("gain") << QByteArray(R"({"value":-1})") << "out of range";
    QTest::newRow("gain as text") << QByteArray("gain") << QByteArray(R"({"value":"lots"})") << "numeric";
    QTest::newRow("rain has no auto") << QByteArray("rain") << QByteArray(R"({"auto":true})") << "no auto";
    QTest::newRow("range in knots") << QByteArray("range") << QByteArray(R"({"value":1,"units":"kn"})") << "units";
    // 1000 m lies between the smallest and largest range but is no entry of the table; it is
    // neither rounded nor moved to a neighbour.
    QTest::newRow("range not in table") << QByteArray("range") << QByteArray(R"({"value":1000})") << "not one of";
    QTest::newRow("power off") << QByteArray("power") << QByteArray(R"({"value":0})") << "cannot be set";
    QTest::newRow("power preparing") << QByteArray("power") << QByteArray(R"({"value":3})") << "cannot be set";
    QTest::newRow("interference 4") << QByteArray("interferenceRejection") << QByteArray(R"({"value":4})")
                                    << "out of range 0..3";
    QTest::newRow("read-only") << QByteArray("serialNumber") << QByteArray(R"({"value":"X"})") << "read-only";
    QTest::newRow("zone inside out") << QByteArray("guardZone1")
                                     << QByteArray(R"({"value":{"startDistance":900,"endDistance":800}})")
                                     << "endDistance";
    QTest::newRow("zone angle unit") << QByteArray("guardZone1") << QByteArray(R"({"value":{"startAngle":1},"units":"grad"})")
                                     << "units";
    // Valid JSON of the wrong shape, unlike the first row, which does not parse at all.
    QTest::newRow("array body") << QByteArray("gain") << QByteArray("[1]") << "JSON object";
}

void tst_SignalKControl::badBodiesAre400AndChangeNothing()
{
    QFETCH(QByteArray, control);
    QFETCH(QByteArray, body);
    QFETCH(QString, named);
    // All the controls, not just the one addressed, so a side effect on another is seen as well.
    const QJsonObject before = request(m_webPort, "GET", QByteArray(kRadar) + "/controls").json();
    const HttpReply reply = put(control, body);
    QCOMPARE(reply.status, 400);
    QVERIFY2(reply.json().value("message").toString().contains(named), reply.body.constData());
    // The top value is what the radar keeps; a change would show within a
    // report's time, which the command port's own request marks.
    QCOMPARE(command("set radar.ftc 10"), QStringLiteral("OK radar.ftc 10"));
    QTRY_COMPARE_WITH_TIMEOUT(state().value("ftc").toInt(), 10, 30000);
    QJsonObject after = request(m_webPort, "GET", QByteArray(kRadar) + "/controls").json();
    // The marker is the one difference made on purpose, so it is evened out before the two are
    // compared.
    after.insert("ftc", before.value("ftc"));
    QCOMPARE(after, before);
    // Back to 0, and waited for. Otherwise the next row would find 10 already there and its wait
    // would end at once, marking nothing.
    QCOMPARE(command("set radar.ftc 0"), QStringLiteral("OK radar.ftc 0"));
    QTRY_COMPARE_WITH_TIMEOUT(state().value("ftc").toInt(), 0, 30000);
}

void tst_SignalKControl::refusedWhenControlIsOff()
{
    configure(QByteArray()); // radar_web_control is off by default
    // Compared again after the refusal; the PUT asks for 77, which no other test sets.
    const int gain = state().value("gain").toInt();
    const HttpReply reply = put("gain", R"({"value":77})");
    QCOMPARE(reply.status, 403);
    QCOMPARE(reply.json().value("statusCode").toInt(), 403);
    QVERIFY(reply.json().value("message").toString().contains("radar_web_control"));
    QVERIFY(log().contains("[SignalK] refused change of gain from 127.0.0.1"));
    QCOMPARE(state().value("gain").toInt(), gain);
    // Targets are changes too.
    QCOMPARE(request(m_webPort, "POST", QByteArray(kRadar) + "/targets", R"({"bearing":0,"distance":1000})").status, 403);
    // No target was acquired here, yet the answer is 403: permission is checked before the
    // target's number matters.
    QCOMPARE(request(m_webPort, "DELETE", QByteArray(kRadar) + "/targets/1").status, 403);
    QVERIFY(log().contains("[SignalK] refused target acquisition from 127.0.0.1"));
    // Reading stays open.
    QCOMPARE(request(m_webPort, "GET", QByteArray(kRadar) + "/controls").status, 200);
    // An explicit 0 must refuse just as the missing key did above.
    configure("radar_web_control=0\n");
    QCOMPARE(put("gain", R"({"value":77})").status, 403);
}

void tst_SignalKControl::onlyAddressesInTheAllowList_data()
{
    // The value of radar_web_control_allow; an empty one leaves the key out of the file, which
    // tests the default list.
    QTest::addColumn<QByteArray>("allow");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("status");
    QTest::newRow("default list, 127.0.0.1") << QByteArray() << "127.0.0.1" << 200;
    QTest::newRow("default list, 127.0.0.2") << QByteArray() << "127.0.0.2" << 403;
    QTest::newRow("/30 holds .2") << QByteArray("127.0.0.0/30") << "127.0.0.2" << 200;
    QTest::newRow("/31 does not") << QByteArray("127.0.0.0/31") << "127.0.0.2" << 403;
    QTest::newRow("/31 holds .1") << QByteArray("127.0.0.0/31") << "127.0.0.1" << 200;
    // Several entries, parted by a comma and a space, with the match in second place.
    QTest::newRow("single address") << QByteArray("10.0.0.1, 127.0.0.2") << "127.0.0.2" << 200;
}

void tst_SignalKControl::onlyAddressesInTheAllowList()
{
    QFETCH(QByteArray, allow);
    QFETCH(QString, source);
    QFETCH(int, status);
    configure("radar_web_control=1\n" + (allow.isEmpty() ? QByteArray() : "radar_web_control_allow=" + allow + "\n"));
    // The source is bound in request(), so the station judges a real peer address and not a
    // header.
    const HttpReply reply = put("rain", R"({"value":20})", QHostAddress(source));
    QCOMPARE(reply.status, status);
    // A refusal must name the address, and a change let through is logged under the address it
    // came from.
    if (status == 403)
        QVERIFY(log().contains("[SignalK] refused change of rain from " + source + ": address " + source));
    else
        QVERIFY(log().contains("[SignalK] " + source + ": rain 20 %"));
}

// Sockets, process and timers need only a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_SignalKControl)
#include "tst_signalkcontrol.moc"
