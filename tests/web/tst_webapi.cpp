// The web view's read-only API, served by the real server on a real port to a
// real HTTP client, with a temporary data root holding real capture files.
#include "TestDataRoot.h"
#include "TestPorts.h"
#include "WebClient.h"

#include "app/Config.h"
#include "alarms/tAlarmRecord.h"
#include "app/LogFile.h"
#include "capture/Math_m.h"
#include "cmdport/CommandDispatcher.h"
#include "cmdport/tRadarStatus.h"
#include "alarms/MonotonicClock.h"
#include "ownship/tOwnShipSource.h"
#include "web/tSpokeFeed.h"
#include "web/tTargetBoard.h"
#include "web/tWebServer.h"

#include <QRVClient/t9174Spoke.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <cstring>
#include <memory>

#include <unistd.h>

using Vesmar::RadarSDK::tTarget;

namespace {

// What httpGet brings back. The status stays 0 when no HTTP answer came, for example on a refused
// connection or a timeout.
struct Reply
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// A blocking GET through Qt's HTTP client: a local event loop runs until the reply finishes or 20
// seconds pass. The client may normalise the URL, so tests of odd paths use rawRequest instead.
Reply httpGet(quint16 port, const QString& pathAndQuery)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery)));
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // With the loop as its context, the timer is dropped when the loop is destroyed and cannot
    // fire into a later request.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out;
    // Without an answer the attribute is an invalid variant, which converts to 0.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    out.body = reply->readAll();
    delete reply;
    return out;
}

// Without the time stamp, which moves on between two readings.
QJsonObject withoutTimestamp(const QByteArray& json)
{
    // Text that is not a JSON object gives an empty object here, so callers also check single
    // fields and not just the equality of two results.
    QJsonObject object = QJsonDocument::fromJson(json).object();
    object.remove(QStringLiteral("timestamp"));
    return object;
}

// A valid target in the tracker's own units: metres, tenths of a degree, decimetres per second and
// seconds. A bearing of 3305 is 330.5 degrees and a speed of 51 is 5.1 m/s. Fields not set here,
// the true bearing among them, are zero.
tTarget target(int32_t id, uint32_t state, uint32_t range, uint32_t bearing, uint32_t speed_dmps, int32_t tcpa)
{
    tTarget t{};
    t.valid = 1;
    t.serverID = id;
    t.state = state;
    t.range_m = range;
    t.bearing_ddeg = bearing;
    t.course_ddeg = 1800;
    t.speed_dmps = speed_dmps;
    t.cpa_m = 120;
    t.tcpa_s = tcpa;
    return t;
}

} // namespace

// The tests share one server but each gets a data root of its own. The radar status, target board,
// alarm record, own ship source and spoke feed are single instances for the whole process, so a
// test that fills one has to put it back for those that follow.
class tst_WebApi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void offByDefault();
    void portInUseIsOneLogLineAndTheServiceGoesOn();
    void stateIsTheCommandPortsState();
    void targetsAsTheTrackerReportedThem();
    void alarmsAsTheCommandPortListsThem();
    void capturesOfADayWithTheirTextChunks();
    void badPathsAreNotFound_data();
    void badPathsAreNotFound();
    void symbolicLinksLeadingOutAreNotFound();
    void overlongUrlsAreRefused();
    void onlyGetIsAllowed_data();
    void onlyGetIsAllowed();
    void metricsInPrometheusFormat();
    void pageIsShippedWithTheStation();
    void datesOfAnyLength_data();
    void datesOfAnyLength();
    void hardLinksAndNulAreNotServed();
    void headAndRanges();
    void headingAndCaptureRevisionInTheState();
    void accessLogNamesEveryRequest();
    void busyPortIsTriedAgainUntilFree();

private:
    void writeCapturePair(int scanNo = 7);
    // Holds what the shared server writes when it starts and stops, outside the roots of the
    // single tests.
    std::unique_ptr<TestDataRoot> m_runRoot;
    std::unique_ptr<TestDataRoot> m_root;
    std::unique_ptr<tWebServer> m_web;
    quint16 m_port = 0;
    // Today's date as the server writes it in URLs and folder names, taken anew before each test.
    QString m_day;
};

// One server for the whole run: it reads the data root (the working
// directory) afresh on every request, so each test's own root is what it
// serves, and a server's stop waits out its listener's poll (seconds).
void tst_WebApi::initTestCase()
{
    // Its start is logged: into a root of the run's own, not the build tree.
    m_runRoot = std::make_unique<TestDataRoot>();
    // The directories must exist before the server starts, because its start is written to the log
    // there.
    ensureDataDirectories();
    m_port = freeTcpPort();
    m_web = std::make_unique<tWebServer>();
    QVERIFY(m_web->start(QStringLiteral("127.0.0.1"), m_port));
}

void tst_WebApi::cleanupTestCase()
{
    // The server goes first, while the root it was started in still exists.
    m_web.reset();
    m_runRoot.reset();
}

void tst_WebApi::init()
{
    // The new root replaces the working directory's data, so every test begins without captures
    // and with fresh log files.
    m_root = std::make_unique<TestDataRoot>();
    ensureDataDirectories();
    m_day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void tst_WebApi::cleanup()
{
    m_root.reset();
    // The board outlives the root; without this, one test's targets would show up in the next
    // one's list.
    tTargetBoard::instance().clear();
}

// Stores one scan through the station's own capture code, which writes a full and a reduced
// picture with the statuses as text chunks. The tests read some of these values back, such as gain
// 61 and serial WEB-1, so changing them here means changing them there.
void tst_WebApi::writeCapturePair(int scanNo)
{
    QImage image(Math_m::kImageSize, Math_m::kImageSize, QImage::Format_ARGB32);
    // A new QImage has undefined contents; it is cleared so that the single green pixel is the
    // only echo.
    image.fill(Qt::transparent);
    image.setPixel(1024, 100, qRgba(0, 255, 0, 255));
    const QMap<QString, int> statuses{{QStringLiteral("rpm"), 48}, {QStringLiteral("range_m"), 5556},
                                      {QStringLiteral("gain"), 61}, {QStringLiteral("sea"), 10},
                                      {QStringLiteral("rain"), 0}, {QStringLiteral("ftc"), 0}};
    const QString path = Math_m::storeScan(image, scanNo, statuses, QDateTime::currentDateTime(),
                                           CaptureDescription{QStringLiteral("WEB-1"), 5425});
    // storeScan reports failure by an empty path. The check ends this helper, not the test that
    // called it.
    QVERIFY2(!path.isEmpty(), "a capture pair is stored");
}

void tst_WebApi::offByDefault()
{
    // The default configuration file names no web port.
    ensureConfigFile();
    // Port 0 stands for no web view.
    QCOMPARE(configWebPort(), 0);
    QCOMPARE(configWebBind(), QStringLiteral("127.0.0.1"));
    tWebServer web;
    // Being switched off is reported as false, the same result as a failed start.
    QVERIFY(!web.startFromConfig());
    QVERIFY(!web.running());

    // Named in the file, it listens there.
    const quint16 port = freeTcpPort();
    QFile config(configFilePath());
    // Appending keeps the default settings and adds the port to them; the second startFromConfig
    // on the same object must then pick it up.
    QVERIFY(config.open(QIODevice::Append | QIODevice::Text));
    config.write(QStringLiteral("\nradar_web_port=%1\n").arg(port).toLatin1());
    config.close();
    QVERIFY(web.startFromConfig());
    QCOMPARE(web.port(), int(port));
    QCOMPARE(httpGet(port, QStringLiteral("/api/state")).status, 200);
}

void tst_WebApi::portInUseIsOneLogLineAndTheServiceGoesOn()
{
    QTcpServer occupant;
    // Port 0 lets the system choose a free port, which the occupant then holds until the test
    // ends.
    QVERIFY(occupant.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    tWebServer web;
    QVERIFY(!web.start(QStringLiteral("127.0.0.1"), occupant.serverPort()));
    QVERIFY(!web.running());
    QFile log(logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(log.readAll());
    const QString expected = QStringLiteral("[Web]    web view off: cannot listen on 127.0.0.1:%1").arg(occupant.serverPort());
    // Exactly one line: a failure that was logged twice would fail here as well as one left
    // unsaid.
    QCOMPARE(text.count(expected), 1);
    // The other server of this process is untouched.
    QCOMPARE(httpGet(m_port, QStringLiteral("/api/state")).status, 200);
}

void tst_WebApi::stateIsTheCommandPortsState()
{
    {
        // The lock is held just for this block, so it is free again before the server and the
        // command port build their answers from the same status.
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus& s = tRadarStatus::instance();
        s.health = true;
        // The quotation marks check that the serial is escaped in the JSON; unescaped, the answer
        // would not parse.
        s.serial = QStringLiteral("WEB \"7\"");
        s.power = 3;
        s.transmit = 1;
        s.range = 926;
        s.gain = 61;
        s.sea = 200;
    }
    const Reply reply = httpGet(m_port, QStringLiteral("/api/state"));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.contentType.startsWith("application/json"));
    bool ended = false;
    // The same state, asked for directly through the command port's dispatcher, is the reference
    // for the web answer.
    const QString commandPort = CommandPort::dispatchCommand("get radar.state", nullptr, nullptr, &ended);
    // The command port's fields, and the page's own after them.
    QJsonObject web = withoutTimestamp(reply.body);
    // take() removes each of the page's own fields while checking it, so that what is left can be
    // compared with the command port's answer as a whole.
    QCOMPARE(web.take(QStringLiteral("station_day")).toString(), m_day);
    QVERIFY(web.take(QStringLiteral("captures_revision")).isDouble());
    // This relies on the order of the tests: the one that publishes spokes to the shared feed is
    // declared later.
    QVERIFY(web.take(QStringLiteral("heading_deg")).isNull()); // no spoke yet
    QCOMPARE(web, withoutTimestamp(commandPort.toUtf8()));
    QCOMPARE(withoutTimestamp(reply.body).value(QStringLiteral("serial")).toString(), QStringLiteral("WEB \"7\""));
    // The time stamps were left out of the comparison, so the web answer's own is checked here
    // against the clock, with a minute's tolerance.
    QVERIFY(qAbs(QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("timestamp")).toDouble() -
                 QDateTime::currentSecsSinceEpoch()) < 60);
    {
        // Puts the default status back for the tests that follow.
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus::instance() = tRadarStatus();
    }
}

void tst_WebApi::targetsAsTheTrackerReportedThem()
{
    // With no targets the answer is an empty array, not null or an error.
    QCOMPARE(httpGet(m_port, QStringLiteral("/api/targets")).body, QByteArray("[]"));
    tTargetBoard& board = tTargetBoard::instance();
    // Target 12 is entered before target 3, yet the list is expected in order of ID.
    board.update(target(12, 1, 2400, 3305, 51, 95));
    board.update(target(3, 0, 800, 100, 0, -20));
    tTarget gone = target(40, 4, 9000, 0, 0, 0);
    board.update(gone);
    // An update with valid at 0 takes the target off the board, so two of the three remain.
    gone.valid = 0;
    board.update(gone);

    const Reply reply = httpGet(m_port, QStringLiteral("/api/targets"));
    QCOMPARE(reply.status, 200);
    const QJsonArray list = QJsonDocument::fromJson(reply.body).array();
    QCOMPARE(list.size(), 2);
    const QJsonObject first = list.at(0).toObject();
    const QJsonObject second = list.at(1).toObject();
    QCOMPARE(first.value(QStringLiteral("id")).toInt(), 3);
    QCOMPARE(first.value(QStringLiteral("state")).toString(), QStringLiteral("ETargetSafe"));
    // A negative time to the closest approach, one already passed, must keep its sign.
    QCOMPARE(first.value(QStringLiteral("tcpa_s")).toInt(), -20);
    QCOMPARE(second.value(QStringLiteral("id")).toInt(), 12);
    QCOMPARE(second.value(QStringLiteral("state")).toString(), QStringLiteral("ETargetDangerous"));
    QCOMPARE(second.value(QStringLiteral("range_m")).toDouble(), 2400.0);
    QCOMPARE(second.value(QStringLiteral("bearing_deg")).toDouble(), 330.5);
    QCOMPARE(second.value(QStringLiteral("course_deg")).toDouble(), 180.0);
    // 5.1 m/s times 1.94384 is 9.914 kn, given to one decimal.
    QCOMPARE(second.value(QStringLiteral("speed_kn")).toDouble(), 9.9); // 5.1 m/s
    QCOMPARE(second.value(QStringLiteral("cpa_m")).toDouble(), 120.0);
    QCOMPARE(second.value(QStringLiteral("tcpa_s")).toInt(), 95);
    // Placed on the chart only while own ship's position is known, by the
    // true bearing (the relative one differs).
    QVERIFY(!second.contains(QStringLiteral("lat")));
    // Without a known position the fields are missing altogether rather than zero, which would be
    // a real place on the chart.
    QVERIFY(!second.contains(QStringLiteral("lon")));
    // The same ID replaces the earlier entry, so the list keeps its two targets. The relative
    // bearing is 90 degrees and the true one 0: placed by the wrong one, the target would lie east
    // of own ship instead of north.
    tTarget north = target(12, 1, 1852, 900, 51, 95);
    north.trueBearing_ddeg = 0;
    board.update(north);
    GpsdJson::tFix fix;
    fix.lat_deg = 57.62;
    fix.lon_deg = 11.70;
    // The fix carries the present reading of the steady clock, so it counts as current when the
    // request comes.
    tOwnShipSource::instance().SensorFix(fix, SteadyClock()());
    const QJsonArray placed = QJsonDocument::fromJson(httpGet(m_port, QStringLiteral("/api/targets")).body).array();
    // Reset before the checks, so that a failing one cannot leave own ship's position behind for
    // later tests.
    tOwnShipSource::instance().Reset();
    QCOMPARE(placed.size(), 2);
    const QJsonObject moved = placed.at(1).toObject();
    // 1852 m is one nautical mile, or one minute of latitude: due north the latitude grows by 1/60
    // degree and the longitude stays as it was.
    QVERIFY(qAbs(moved.value(QStringLiteral("lat")).toDouble() - (57.62 + 1.0 / 60)) < 1e-7);
    QVERIFY(qAbs(moved.value(QStringLiteral("lon")).toDouble() - 11.70) < 1e-7);
    // Placing the target by its true bearing does not change the listed bearing, which remains the
    // relative one.
    QCOMPARE(moved.value(QStringLiteral("bearing_deg")).toDouble(), 90.0);
}

void tst_WebApi::capturesOfADayWithTheirTextChunks()
{
    const Reply empty = httpGet(m_port, QStringLiteral("/api/captures?date=") + m_day);
    // A day without captures is a normal answer with an empty list, not a 404.
    QCOMPARE(empty.status, 200);
    QCOMPARE(QJsonDocument::fromJson(empty.body).object().value(QStringLiteral("captures")).toArray().size(), 0);

    writeCapturePair();
    const Reply reply = httpGet(m_port, QStringLiteral("/api/captures?date=") + m_day);
    QCOMPARE(reply.status, 200);
    const QJsonObject day = QJsonDocument::fromJson(reply.body).object();
    QCOMPARE(day.value(QStringLiteral("date")).toString(), m_day);
    const QJsonArray captures = day.value(QStringLiteral("captures")).toArray();
    // The two files of one scan make a single entry, with the full and the reduced picture inside
    // it.
    QCOMPARE(captures.size(), 1);
    const QJsonObject pair = captures.at(0).toObject();
    QCOMPARE(pair.value(QStringLiteral("scan_no")).toString(), QStringLiteral("7"));
    // Keywords with a space are read as written.
    QVERIFY(QDateTime::fromString(pair.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).isValid());
    const QJsonObject full = pair.value(QStringLiteral("full")).toObject();
    const QJsonObject reduced = pair.value(QStringLiteral("reduced")).toObject();
    // Text chunks come through as strings, numbers included, hence the comparison with "2048".
    QCOMPARE(full.value(QStringLiteral("text")).toObject().value(QStringLiteral("img_size_px")).toString(),
             QStringLiteral("2048"));
    QCOMPARE(reduced.value(QStringLiteral("text")).toObject().value(QStringLiteral("img_size_px")).toString(),
             QStringLiteral("512"));
    QCOMPARE(full.value(QStringLiteral("text")).toObject().value(QStringLiteral("radar_serial")).toString(),
             QStringLiteral("WEB-1"));
    QCOMPARE(full.value(QStringLiteral("text")).toObject().value(QStringLiteral("gain")).toString(),
             QStringLiteral("61"));
    QVERIFY(full.value(QStringLiteral("name")).toString() != reduced.value(QStringLiteral("name")).toString());

    // The files themselves, byte for byte.
    for (const QJsonObject& file : {full, reduced}) {
        // The listed URL is a path on this server, and httpGet puts the host and port in front of
        // it.
        const Reply png = httpGet(m_port, file.value(QStringLiteral("url")).toString());
        QCOMPARE(png.status, 200);
        QCOMPARE(png.contentType, QByteArray("image/png"));
        QFile stored(captureDirectory(QDate::currentDate()) + QLatin1Char('/') +
                     file.value(QStringLiteral("name")).toString());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(png.body, stored.readAll());
    }

    // The newest first.
    QTest::qWait(5);
    // The few milliseconds' wait before this gives the second scan a later time than the first,
    // which the order of the list depends on.
    writeCapturePair(8);
    const QJsonArray two = QJsonDocument::fromJson(httpGet(m_port, QStringLiteral("/api/captures?date=") + m_day).body)
                               .object()
                               .value(QStringLiteral("captures"))
                               .toArray();
    QCOMPARE(two.size(), 2);
    QCOMPARE(two.at(0).toObject().value(QStringLiteral("scan_no")).toString(), QStringLiteral("8"));
    QCOMPARE(two.at(1).toObject().value(QStringLiteral("scan_no")).toString(), QStringLiteral("7"));

    // Another day has none; a date that is not one is refused.
    QCOMPARE(QJsonDocument::fromJson(httpGet(m_port, QStringLiteral("/api/captures?date=2001-02-03")).body)
                 .object()
                 .value(QStringLiteral("captures"))
                 .toArray()
                 .size(),
             0);
    // Well formed, but February has no 30th: the date must exist, not just match the pattern.
    QCOMPARE(httpGet(m_port, QStringLiteral("/api/captures?date=2001-02-30")).status, 400);
    QCOMPARE(httpGet(m_port, QStringLiteral("/api/captures?date=../../etc")).status, 400);
}

// Each row is a request path that must end in 404. The day folders lie in data/radar, so one step
// up from a day followed by data/ leads to the folder of the station's own files.
void tst_WebApi::badPathsAreNotFound_data()
{
    QTest::addColumn<QByteArray>("target");
    const QByteArray day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    QTest::newRow("config by dot segments") << "/captures/" + day + "/../data/config.txt";
    QTest::newRow("encoded dots") << "/captures/" + day + "/%2e%2e/data/config.txt";
    // %2f is an encoded slash: after decoding, what was a single path segment turns into several.
    QTest::newRow("encoded dots and slashes") << "/captures/" + day + "/%2e%2e%2fdata%2fconfig.txt";
    QTest::newRow("encoded upper case") << "/captures/" + day + "/%2E%2E%2Fdata%2Fconfig.txt";
    // Decoded once, %252e is the harmless text %2e; a second decoding would turn it into a dot.
    QTest::newRow("double encoded") << "/captures/" + day + "/%252e%252e%252fdata%252fconfig.txt";
    // %5c is a backslash, a separator on some systems.
    QTest::newRow("backslashes") << "/captures/" + day + "/..%5c..%5cdata%5cconfig.txt";
    // C0 AE is an invalid two-byte form of the dot, which a lenient UTF-8 decoder would accept.
    QTest::newRow("overlong utf-8 dot") << "/captures/" + day + "/%c0%ae%c0%ae/data/config.txt";
    QTest::newRow("day climbs") << QByteArray("/captures/%2e%2e/radar/data/config.txt");
    QTest::newRow("absolute") << QByteArray("/captures/" + day + "//etc/passwd");
    QTest::newRow("nul") << "/captures/" + day + "/x.png%00.txt";
    QTest::newRow("static climbs") << QByteArray("/static/%2e%2e/%2e%2e/etc/passwd");
    QTest::newRow("log file") << QByteArray("/data/radar/data/config.txt");
    // This file does exist: the test puts it among the captures, so the 404 must come from its not
    // being a capture.
    QTest::newRow("not a capture") << "/captures/" + day + "/config.txt";
    QTest::newRow("system file") << QByteArray("/etc/passwd");
    QTest::newRow("unknown") << QByteArray("/api/nothing");
}

void tst_WebApi::badPathsAreNotFound()
{
    QFETCH(QByteArray, target);
    writeCapturePair();
    // A file beside the captures that must never be served.
    QFile decoy(captureDirectory(QDate::currentDate()) + QStringLiteral("/config.txt"));
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.write("secret");
    decoy.close();
    // Sent raw, so that the server itself gets the dots and escapes exactly as written in the row.
    const RawReply reply = rawRequest(m_port, "GET", target);
    QCOMPARE(reply.status, 404);
    QVERIFY(!reply.body.contains("secret"));
    // Besides the status, the body is searched for traces of each kind of file: the decoy's text,
    // a configuration setting and the start of the system's password file.
    QVERIFY(!reply.body.contains("radar_command_port"));
    QVERIFY(!reply.body.contains("root:"));
}

void tst_WebApi::symbolicLinksLeadingOutAreNotFound()
{
    writeCapturePair();
    const QString dayDir = captureDirectory(QDate::currentDate());
    // Inside the test's root, so it goes away with it, but outside the folder the captures are
    // served from.
    const QString outside = m_root->path() + QStringLiteral("/outside");
    QVERIFY(QDir().mkpath(outside));
    QFile secret(outside + QStringLiteral("/secret.png"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // A file link in the day's folder to a file elsewhere, one to the
    // configuration, and a whole day's folder that is a link elsewhere.
    QVERIFY(QFile::link(secret.fileName(), dayDir + QStringLiteral("/out.png")));
    QVERIFY(QFile::link(configFilePath(), dayDir + QStringLiteral("/config.png")));
    // The link bears a valid date as its name, so the date check lets it through and where it
    // leads has to decide.
    QVERIFY(QFile::link(outside, m_root->path() + QStringLiteral("/data/radar/2001-01-01")));
    // A link from one capture to another of the same folder stays inside.
    const QStringList pngs = QDir(dayDir).entryList(QStringList{QStringLiteral("rdr*.png")});
    // The name pattern leaves out the links made above, so the first entry is a real capture.
    QVERIFY(!pngs.isEmpty());
    QVERIFY(QFile::link(dayDir + QLatin1Char('/') + pngs.first(), dayDir + QStringLiteral("/same.png")));

    QCOMPARE(rawRequest(m_port, "GET", "/captures/" + m_day.toLatin1() + "/out.png").status, 404);
    QCOMPARE(rawRequest(m_port, "GET", "/captures/" + m_day.toLatin1() + "/config.png").status, 404);
    QCOMPARE(rawRequest(m_port, "GET", "/captures/2001-01-01/secret.png").status, 404);
    // What counts is where a link leads, not that it is one: this one is served.
    QCOMPARE(rawRequest(m_port, "GET", "/captures/" + m_day.toLatin1() + "/same.png").status, 200);
    // Nor are they listed.
    const QByteArray listing = httpGet(m_port, QStringLiteral("/api/captures?date=") + m_day).body;
    QVERIFY(!listing.contains("out.png"));
    QVERIFY(!listing.contains("config.png"));
    // Listing must follow the same rule as serving, also when the whole day's folder is the link.
    QVERIFY(!httpGet(m_port, QStringLiteral("/api/captures?date=2001-01-01")).body.contains("secret"));
}

void tst_WebApi::overlongUrlsAreRefused()
{
    // Long, within what the server reads: simply not found.
    QCOMPARE(rawRequest(m_port, "GET", "/captures/" + m_day.toLatin1() + '/' + QByteArray(8000, 'a') + ".png").status,
             404);
    // Longer than any request the server takes: refused, not served, and the
    // server goes on.
    const RawReply huge = rawRequest(m_port, "GET", "/api/state?" + QByteArray(200000, 'a'));
    // How the refusal looks is left open: an error status passes, and so does a connection closed
    // without a reply, which reads as status 0.
    QVERIFY2(huge.status != 200, huge.head.constData());
    QCOMPARE(httpGet(m_port, QStringLiteral("/api/state")).status, 200);
}

// The rows cover the API, captures, the page and the metrics, so no kind of route can be left
// accepting other methods.
void tst_WebApi::onlyGetIsAllowed_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("POST state") << QByteArray("POST") << QByteArray("/api/state");
    // No such capture exists, yet 405 is expected and not 404: the method is judged before the
    // path.
    QTest::newRow("PUT capture") << QByteArray("PUT") << QByteArray("/captures/2001-01-01/x.png");
    QTest::newRow("DELETE targets") << QByteArray("DELETE") << QByteArray("/api/targets");
    QTest::newRow("PATCH page") << QByteArray("PATCH") << QByteArray("/");
    QTest::newRow("OPTIONS metrics") << QByteArray("OPTIONS") << QByteArray("/metrics");
}

void tst_WebApi::onlyGetIsAllowed()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    const RawReply reply = rawRequest(m_port, method, target);
    QCOMPARE(reply.status, 405);
    // A 405 answer has to name the methods that are allowed.
    QVERIFY(reply.head.contains("Allow: GET"));
}

void tst_WebApi::alarmsAsTheCommandPortListsThem()
{
    tAlarmRecord& record = tAlarmRecord::instance();
    // The record is shared by the whole process, so it is emptied first for the counts below to be
    // exact.
    record.ClearAll();
    const auto without = [](QByteArray json) {
        QJsonObject o = QJsonDocument::fromJson(json).object();
        o.remove(QStringLiteral("timestamp"));
        return o;
    };
    QCOMPARE(without(httpGet(m_port, QStringLiteral("/api/alarms")).body).value(QStringLiteral("count")).toInt(), 0);

    record.Raise(QStringLiteral("target12"), eAlarmKind::DangerousTarget, QStringLiteral("Dangerous target 12: CPA 95 m, TCPA 3:26"));
    record.Raise(QStringLiteral("guardzone1"), eAlarmKind::GuardZone, QStringLiteral("Guard zone 1: target entered"));
    // An acknowledged alarm stays on the list; of the two raised, the count remains 2 while the
    // unacknowledged fall to 1.
    record.Acknowledge(QStringLiteral("guardzone1"));
    const Reply reply = httpGet(m_port, QStringLiteral("/api/alarms"));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.contentType.startsWith("application/json"));
    bool ended = false;
    const QString commandPort = CommandPort::dispatchCommand("get radar.alarms", nullptr, nullptr, &ended);
    QCOMPARE(without(reply.body), without(commandPort.toUtf8()));
    const QJsonObject alarms = without(reply.body);
    QCOMPARE(alarms.value(QStringLiteral("count")).toInt(), 2);
    QCOMPARE(alarms.value(QStringLiteral("unacknowledged")).toInt(), 1);

    const QByteArray metrics = httpGet(m_port, QStringLiteral("/metrics")).body;
    // The line breaks on both sides match a whole sample line, so that a value of 20 could not
    // pass for 2.
    QVERIFY2(metrics.contains("\nradar_alarms_active 2\n"), metrics.constData());
    QVERIFY2(metrics.contains("\nradar_alarms_unacknowledged 1\n"), metrics.constData());
    record.ClearAll();
    // With no alarms left the metric is still there and reads 0, instead of disappearing.
    QVERIFY(httpGet(m_port, QStringLiteral("/metrics")).body.contains("\nradar_alarms_active 0\n"));
}

void tst_WebApi::metricsInPrometheusFormat()
{
    const Reply reply = httpGet(m_port, QStringLiteral("/metrics"));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.contentType.startsWith("text/plain; version=0.0.4"));
    // Matches a sample without labels: a lower-case name, one space and a number.
    const QRegularExpression sample(QStringLiteral("^([a-z_]+) ([0-9.e+-]+)$"));
    QMap<QString, double> values;
    QMap<QString, QString> types;
    for (const QByteArray& line : reply.body.split('\n')) {
        if (line.isEmpty() || line.startsWith("# HELP "))
            continue;
        if (line.startsWith("# TYPE ")) {
            const QList<QByteArray> words = line.split(' ');
            // Such a line reads "# TYPE name kind", so the name is word 2 and the kind word 3,
            // counted from 0.
            QCOMPARE(words.size(), 4);
            types.insert(QString::fromLatin1(words.at(2)), QString::fromLatin1(words.at(3)));
            continue;
        }
        const QRegularExpressionMatch m = sample.match(QString::fromLatin1(line));
        QVERIFY2(m.hasMatch(), line.constData());
        // Samples are checked as the lines go by, so a TYPE line that came after its sample would
        // fail.
        QVERIFY2(types.contains(m.captured(1)), "every sample has its TYPE line first");
        values.insert(m.captured(1), m.captured(2).toDouble());
    }
    for (const char* name : {"radar_revolutions_stored_total", "radar_captures_failed_total",
                             "radar_spokes_received_total", "radar_spokes_lost_total",
                             "radar_command_clients_served_total", "radar_web_viewers"})
        QVERIFY2(values.contains(QLatin1String(name)), name);
    // The number of viewers can fall again, hence a gauge; stored revolutions can just grow, hence
    // a counter.
    QCOMPARE(types.value(QStringLiteral("radar_web_viewers")), QStringLiteral("gauge"));
    QCOMPARE(types.value(QStringLiteral("radar_revolutions_stored_total")), QStringLiteral("counter"));

    // A stored revolution is counted.
    const double before = values.value(QStringLiteral("radar_revolutions_stored_total"));
    writeCapturePair();
    // Compared with the earlier reading and not with 1, because the counter runs for the whole
    // process and other tests store scans too.
    QVERIFY(httpGet(m_port, QStringLiteral("/metrics"))
                .body.contains(QByteArray("\nradar_revolutions_stored_total ") + QByteArray::number(before + 1) + '\n'));
}

void tst_WebApi::pageIsShippedWithTheStation()
{
    const Reply page = httpGet(m_port, QStringLiteral("/"));
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    QVERIFY(page.body.contains("ppi-echo"));
    // Everything it loads comes from the station itself.
    QVERIFY(!page.body.contains("http://"));
    QVERIFY(!page.body.contains("https://"));
    // Picks up src and href values that start with a slash, which are paths on this server; the
    // checks above have ruled out full web addresses.
    const QRegularExpression reference(QStringLiteral("(?:src|href)=\"(/[^\"]*)\""));
    auto it = reference.globalMatch(QString::fromUtf8(page.body));
    int references = 0;
    while (it.hasNext()) {
        const QString path = it.next().captured(1);
        const Reply file = httpGet(m_port, path);
        QVERIFY2(file.status == 200, qPrintable(path));
        QVERIFY2(!file.body.contains("https://"), qPrintable(path));
        ++references;
    }
    // Guards against a page or pattern with no matches, for which the loop would check nothing and
    // still pass.
    QVERIFY(references >= 3);
}

void tst_WebApi::datesOfAnyLength_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<int>("status");
    QTest::newRow("a date") << QByteArray("2001-02-03") << 200;
    // A null array means that the parameter is left out of the request altogether; the answer is
    // then for today.
    QTest::newRow("none: the station's day") << QByteArray() << 200;
    QTest::newRow("a date and more") << QByteArray("2001-02-03x") << 400;
    // The lengths 63, 64 and 65 are ten characters of valid date plus 53, 54 and 55 zeros. A date
    // cut off at a fixed length must not be accepted for its valid beginning.
    QTest::newRow("63 characters") << QByteArray("2001-02-03" + QByteArray(53, '0')) << 400;
    QTest::newRow("64 characters") << QByteArray("2001-02-03" + QByteArray(54, '0')) << 400;
    QTest::newRow("65 characters") << QByteArray("2001-02-03" + QByteArray(55, '0')) << 400;
    QTest::newRow("a thousand") << QByteArray(1000, '2') << 400;
}

void tst_WebApi::datesOfAnyLength()
{
    QFETCH(QByteArray, date);
    QFETCH(int, status);
    const RawReply reply = rawRequest(m_port, "GET", "/api/captures" + (date.isNull() ? QByteArray() : "?date=" + date));
    QCOMPARE(reply.status, status);
    if (status == 200) {
        const QString expected = date.isNull() ? m_day : QString::fromLatin1(date);
        // The answer repeats the date it is for, which shows that a missing parameter was taken as
        // today.
        QCOMPARE(QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("date")).toString(), expected);
    }
}

void tst_WebApi::hardLinksAndNulAreNotServed()
{
    writeCapturePair();
    const QString dayDir = captureDirectory(QDate::currentDate());
    const QString outside = m_root->path() + QStringLiteral("/outside.png");
    QFile secret(outside);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // Unlike a symbolic link, a hard link has no target to resolve: its path lies wholly inside
    // the day's folder. Both names must be on one file system, which the common root provides.
    QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(dayDir + "/linked.png").constData()), 0);
    const RawReply linked = rawRequest(m_port, "GET", "/captures/" + m_day.toLatin1() + "/linked.png");
    QCOMPARE(linked.status, 404);
    QVERIFY(!linked.body.contains("secret"));
    QVERIFY(!httpGet(m_port, QStringLiteral("/api/captures?date=") + m_day).body.contains("linked.png"));

    // A real capture's name followed by an encoded NUL: the whole path counts.
    const QJsonArray captures = QJsonDocument::fromJson(httpGet(m_port, QStringLiteral("/api/captures")).body)
                                    .object()
                                    .value(QStringLiteral("captures"))
                                    .toArray();
    // The one stored pair: the hard link is not counted, and without a date the listing is
    // today's.
    QCOMPARE(captures.size(), 1);
    const QByteArray url =
        captures.at(0).toObject().value(QStringLiteral("full")).toObject().value(QStringLiteral("url")).toString().toLatin1();
    // The plain URL is served, so the 404 that follows is due to what is appended to it.
    QCOMPARE(rawRequest(m_port, "GET", url).status, 200);
    // Taken as a C string, the decoded path would end at the NUL and name the real capture.
    QCOMPARE(rawRequest(m_port, "GET", url + "%00.txt").status, 404);
    QCOMPARE(rawRequest(m_port, "GET", "/api/state%00").status, 404);
}

void tst_WebApi::headAndRanges()
{
    writeCapturePair();
    // HEAD: the head a GET gets, without the body.
    const RawReply get = rawRequest(m_port, "GET", "/api/state");
    const RawReply head = rawRequest(m_port, "HEAD", "/api/state");
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
    // The length announced is that of the body a GET would bring, although none is sent.
    QVERIFY(head.head.contains("Content-Length: " + QByteArray::number(get.body.size())));
    const QJsonObject full = QJsonDocument::fromJson(httpGet(m_port, QStringLiteral("/api/captures")).body)
                                 .object()
                                 .value(QStringLiteral("captures"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("full"))
                                 .toObject();
    const QByteArray url = full.value(QStringLiteral("url")).toString().toLatin1();
    const qint64 size = qint64(full.value(QStringLiteral("bytes")).toDouble());
    // From two bytes on, a range starting at the last byte differs from one for the whole file.
    QVERIFY(size > 1);
    const RawReply headPng = rawRequest(m_port, "HEAD", url);
    QCOMPARE(headPng.status, 200);
    QVERIFY(headPng.body.isEmpty());

    // Ranges: the last byte is the last one that may be asked for.
    const auto ranged = [&](qint64 from) {
        // rawRequest sends no Range header, so this request is written out by hand. Reading ends
        // when the server closes the connection or stays silent for five seconds.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        socket.waitForConnected(20000);
        socket.write("GET " + url + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nRange: bytes=" +
                     QByteArray::number(from) + "-\r\n\r\n");
        QByteArray all;
        while (socket.waitForReadyRead(5000))
            all += socket.readAll();
        return all;
    };
    const QByteArray last = ranged(size - 1);
    QVERIFY2(last.startsWith("HTTP/1.1 206"), last.left(200).constData());
    // For a file of 1000 bytes, "999-" brings one byte with status 206, while "1000-" starts past
    // the end and gets 416 with the true size.
    QCOMPARE(last.mid(last.indexOf("\r\n\r\n") + 4).size(), 1);
    const QByteArray past = ranged(size);
    QVERIFY2(past.startsWith("HTTP/1.1 416"), past.left(200).constData());
    QVERIFY(past.contains("Content-Range: bytes */" + QByteArray::number(size)));
}

void tst_WebApi::headingAndCaptureRevisionInTheState()
{
    // A spoke with own ship's heading at a quarter turn.
    Vesmar::RadarSDK::Spoke::t9174Spoke spoke;
    std::memset(&spoke, 0, sizeof spoke);
    Vesmar::RadarSDK::Spoke::SetSpokeWord(spoke, 4, 16);
    // The heading sits in the upper half of this word, in 4096ths of a turn: 1024 gives 360 * 1024
    // / 4096 = 90 degrees. The spoke's step is in the lower half, from bit 1 up.
    Vesmar::RadarSDK::Spoke::SetSpokeWord(spoke, 8, (1024u << 16) | (7u << 1));
    tSpokeFeed::instance().publish(spoke);
    const auto state = [&] { return QJsonDocument::fromJson(httpGet(m_port, QStringLiteral("/api/state")).body).object(); };
    const QJsonObject before = state();
    QCOMPARE(before.value(QStringLiteral("heading_deg")).toDouble(), 90.0);
    // No heading: null again.
    Vesmar::RadarSDK::Spoke::SetSpokeWord(spoke, 8, 0x80000000u | (8u << 1));
    // With the top bit set, the word carries no heading. The value from the spoke before must not
    // linger, and the shared feed is left as later tests may expect it.
    tSpokeFeed::instance().publish(spoke);
    QVERIFY(state().value(QStringLiteral("heading_deg")).isNull());

    const double revision = before.value(QStringLiteral("captures_revision")).toDouble();
    // Asking for the state does not change the revision; a newly stored capture raises it, by an
    // amount left open here.
    QCOMPARE(state().value(QStringLiteral("captures_revision")).toDouble(), revision);
    writeCapturePair();
    QVERIFY(state().value(QStringLiteral("captures_revision")).toDouble() > revision);
}

void tst_WebApi::accessLogNamesEveryRequest()
{
    const RawReply state = rawRequest(m_port, "GET", "/api/state");
    // The path holds an encoded carriage return, line feed and escape character. Written decoded,
    // they would break the log line in two or control a terminal showing it.
    QCOMPARE(rawRequest(m_port, "GET", "/api/nothing%0d%0a%1b").status, 404);
    QFile log(rotatedLogPath(QString::fromLatin1(tWebServer::kAccessLogStem)));
    QVERIFY2(log.fileName().contains(QStringLiteral("/data/radar/data/Web_Access_") + m_day + QStringLiteral("_0.txt")),
             qPrintable(log.fileName()));
    // A request's line is written once its answer has gone, by the thread
    // that served it: the two lines may come in either order, and a while
    // after the answers.
    const QString stateLine = QStringLiteral("\"GET /api/state HTTP/1.1\" 200 ");
    const QString missingLine = QStringLiteral("\"GET /api/nothing%0d%0a%1b HTTP/1.1\" 404 ");
    QStringList lines;
    // Reads the whole file afresh on each try; a file that is not there yet just means trying
    // again. Each test has its own root, so the odd path can be expected exactly once.
    const auto both = [&] {
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        log.close();
        return lines.filter(stateLine).size() >= 1 && lines.filter(missingLine).size() == 1;
    };
    QVERIFY2(QTest::qWaitFor(both, 10000), qPrintable(lines.join(QLatin1Char('\n'))));
    const QString state0 = lines.filter(stateLine).constLast();
    QVERIFY2(state0.startsWith(QStringLiteral("127.0.0.1 ")), qPrintable(state0));
    // The bytes sent: at least the body.
    const QRegularExpressionMatch bytes = QRegularExpression(QStringLiteral("\" 200 ([0-9]+) ")).match(state0);
    QVERIFY(bytes.hasMatch());
    // The logged count may include the head as well, so the body's size is a lower limit.
    QVERIFY(bytes.captured(1).toInt() >= state.body.size());
    QVERIFY(lines.filter(missingLine).constFirst().startsWith(QStringLiteral("127.0.0.1 ")));
    // Nothing a peer sends reaches the file raw.
    for (const QString& line : lines)
        for (const QChar c : line)
            QVERIFY(c.unicode() >= 0x20);
}

void tst_WebApi::busyPortIsTriedAgainUntilFree()
{
    // Held by pointer so that the port can be freed in the middle of the test.
    auto occupant = std::make_unique<QTcpServer>();
    QVERIFY(occupant->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = occupant->serverPort();
    tWebServer web;
    // False means that the first attempt failed; the server object keeps trying on its own after
    // that.
    QVERIFY(!web.startRetrying(QStringLiteral("127.0.0.1"), port));
    QVERIFY(!web.running());
    // Several attempts fail meanwhile, unsaid.
    QTest::qWait(3 * tWebServer::kRetryFirstMs * 2);
    // The wait before this lasts six times the first retry interval, long enough for further
    // attempts while the port is still taken.
    QVERIFY(!web.running());
    occupant.reset();
    // The attempts may be up to the longest interval apart by now; three of those leave room for a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(web.running(), 3 * tWebServer::kRetryLongestMs);
    QCOMPARE(httpGet(port, QStringLiteral("/api/state")).status, 200);
    QFile log(logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(log.readAll());
    // Failed attempts after the first add no line of their own, so one line says the view is off
    // and one that it is on, however long the port was taken.
    QCOMPARE(text.count(QStringLiteral("[Web]    web view off: cannot listen on 127.0.0.1:%1").arg(port)), 1);
    QVERIFY(text.contains(QStringLiteral("trying again until it is free")));
    QCOMPARE(text.count(QStringLiteral("[Web]    web view on http://127.0.0.1:%1/").arg(port)), 1);
    // Stopped while still waiting, it ends at once.
    QTcpServer other;
    // This port stays taken to the end, so the second server is certainly still waiting when it is
    // stopped.
    QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    tWebServer waiting;
    QVERIFY(!waiting.startRetrying(QStringLiteral("127.0.0.1"), other.serverPort()));
    waiting.stop();
    QVERIFY(!waiting.running());
}

QTEST_MAIN(tst_WebApi)
#include "tst_webapi.moc"
