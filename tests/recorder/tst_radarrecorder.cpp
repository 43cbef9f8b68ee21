// Recording from the station, against the simulated radar through the real
// client library, the main window and the command port over TCP: what is
// recorded is what the radar sent, spoke for spoke, with the state and the
// alarms; the Record button, the "REC" mark and `get radar.state` follow the
// recording whoever started it (the web page's control included, through the
// command port's path); radar_record=1 records by itself and keeps the folder
// under radar_record_max_mb.
#include "alarms/tAlarmRecord.h"
#include "app/Config.h"
#include "display/tDataStrip.h"
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "recorder/tRadarRecorder.h"
#include "ui_GUIDemo.h"
#include "WindowStation.h"
#include "recording/tRecordingReader.h"
#include "web/tWebServer.h"

#include <QRVClient/QRVClient.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

using namespace RecordingFormat;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

namespace {

// Every spoke the library hands to observers, as a second observer sees it.
class tSpokeTap : public Vesmar::RadarSDK::iImageClientSpokeObserver
{
public:
    void UpdateSpoke(const t9174Spoke* spoke) override
    {
        QMutexLocker locker(&lock);
        const auto* b = reinterpret_cast<const uint8_t*>(spoke);
        spokes.emplace_back(b, b + sizeof *spoke);
    }
    std::size_t count()
    {
        QMutexLocker locker(&lock);
        return spokes.size();
    }
    QMutex lock;
    std::vector<std::vector<uint8_t>> spokes;
};

struct tWebReply
{
    int status = 0;
    QJsonObject body;
};

// One POST to the web view, as the page's Record control sends it (or
// without the header the page sends).
tWebReply webPost(quint16 port, const QByteArray& path, bool asThePage = true)
{
    tWebReply reply;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(20000))
        return reply;
    socket.write("POST " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Length: 0\r\n"
                 + (asThePage ? QByteArray("X-Requested-With: radar-station\r\n") : QByteArray()) + "\r\n");
    QByteArray all;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && socket.state() == QAbstractSocket::ConnectedState)
        if (socket.waitForReadyRead(100))
            all += socket.readAll();
    all += socket.readAll();
    reply.status = all.mid(9, 3).toInt();
    reply.body = QJsonDocument::fromJson(all.mid(all.indexOf("\r\n\r\n") + 4)).object();
    return reply;
}

// The same from another thread, this one serving its events meanwhile: the
// recorder answers on the user-interface thread, as in the station.
tWebReply webPostServed(quint16 port, const QByteArray& path)
{
    auto reply = std::async(std::launch::async, [port, path] { return webPost(port, path); });
    if (!QTest::qWaitFor([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000))
        return tWebReply{};
    return reply.get();
}

QStringList recordings()
{
    return QDir(tRadarRecorder::RecordingsDirectory()).entryList({"*.rrec"}, QDir::Files, QDir::Name);
}

} // namespace

class tst_RadarRecorder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recordCommandNeedsARadar();
    void recordsWhatTheRadarSends();
    void webPageRecordsThroughTheCommandPath();
    void alwaysOnRecordsFromTheConnectionWithinTheCap();
    void cleanupTestCase();

private:
    QString command(const QByteArray& text);
    void connectRadar();
    QStringList marks() const;

    tWindowStation m_station;
    std::unique_ptr<tWebServer> m_web;
    quint16 m_webPort = 0;
    TestDataRoot* m_root = nullptr;
    quint16 m_port = 0;
    GUIDemo* m_window = nullptr;
};

void tst_RadarRecorder::initTestCase()
{
    m_station.Start();
    m_root = m_station.Root();
    m_port = m_station.Port();
    m_window = m_station.Window();
    m_web = std::make_unique<tWebServer>();
    m_webPort = freeTcpPort();
    QVERIFY(m_web->start(QStringLiteral("127.0.0.1"), m_webPort));
}

void tst_RadarRecorder::cleanupTestCase()
{
    QTcpSocket socket;
    if (connectTo(socket, m_port)) {
        readReplyLine(socket);
        socket.disconnectFromHost();
    }
    m_web.reset();
    m_station.Stop();
}

QString tst_RadarRecorder::command(const QByteArray& text)
{
    QTcpSocket socket;
    if (!connectTo(socket, m_port))
        return QStringLiteral("<no connection>");
    if (readReplyLine(socket, 30000) != QLatin1String("[Radar cpp Server:]"))
        return QStringLiteral("<no greeting>");
    socket.write(text + "\r\n");
    const QString reply = readReplyLine(socket, 30000);
    socket.disconnectFromHost();
    return reply;
}

void tst_RadarRecorder::connectRadar()
{
    Ui::GUIDemo* ui = m_window->Form();
    if (!ui->pushMultiRadarConnect->isChecked())
        answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    QVERIFY(ui->pushMultiRadarConnect->isChecked());
    QTRY_VERIFY2_WITH_TIMEOUT(m_window->PixelCellSize_mm() > 0, "spokes from the radar", 60000);
}

QStringList tst_RadarRecorder::marks() const
{
    QStringList out;
    for (tTabBaseSpokes* p : {static_cast<tTabBaseSpokes*>(m_window->TabBScan()),
                              static_cast<tTabBaseSpokes*>(m_window->TabPPI()),
                              static_cast<tTabBaseSpokes*>(m_window->TabPPITM())})
        out << p->DataStrip()->StationMarkText();
    return out;
}

void tst_RadarRecorder::recordCommandNeedsARadar()
{
    QCOMPARE(command("set radar.record on"), QStringLiteral("ERR no_client"));
    QCOMPARE(command("set radar.record off"), QStringLiteral("ERR no_client"));
    QVERIFY(command("get radar.state").contains(",\"recording\":0,"));
    QVERIFY(!m_window->Form()->pushMultiRadarRecord->isEnabled());
    // The page's control is answered as the port is.
    const tWebReply web = webPost(m_webPort, "/api/record/on");
    QCOMPARE(web.status, 409);
    QCOMPARE(web.body.value("ok").toBool(true), false);
    QCOMPARE(web.body.value("reply").toString(), QStringLiteral("ERR no_client"));
    QVERIFY(recordings().isEmpty());
}

void tst_RadarRecorder::recordsWhatTheRadarSends()
{
    connectRadar();
    Ui::GUIDemo* ui = m_window->Form();
    QVERIFY(ui->pushMultiRadarRecord->isEnabled());
    QCOMPARE(marks(), QStringList({"", "", ""}));

    tSpokeTap tap;
    m_window->ImageClient()->AddSpokeObserver(&tap);
    QCOMPARE(command("set radar.record on"), QStringLiteral("OK radar.record on"));
    QVERIFY(m_window->Recorder()->Recording());
    QVERIFY(command("get radar.state").contains(",\"recording\":1,"));
    QTRY_COMPARE_WITH_TIMEOUT(marks(), QStringList({"REC", "REC", "REC"}), 10000);
    QVERIFY(ui->pushMultiRadarRecord->isChecked());
    // A second "on" keeps the same file.
    QCOMPARE(command("set radar.record on"), QStringLiteral("OK radar.record on"));
    QCOMPARE(recordings().size(), 1);

    // An alarm event of our own, which no report of the radar clears.
    tAlarmRecord::instance().Raise("error0x7fff0001", eAlarmKind::RadarError, "Radar error test", true);
    // Two revolutions and more at 48 rpm.
    QTRY_VERIFY_WITH_TIMEOUT(tap.count() > 5000, 60000);
    tAlarmRecord::instance().Clear("error0x7fff0001");
    QTRY_VERIFY_WITH_TIMEOUT(tap.count() > 6000, 60000);
    QCOMPARE(command("set radar.record off"), QStringLiteral("OK radar.record off"));
    m_window->ImageClient()->RemoveSpokeObserver(&tap);
    QVERIFY(!m_window->Recorder()->Recording());
    QVERIFY(command("get radar.state").contains(",\"recording\":0,"));
    QTRY_COMPARE_WITH_TIMEOUT(marks(), QStringList({"", "", ""}), 10000);
    QVERIFY(!ui->pushMultiRadarRecord->isChecked());

    const QStringList files = recordings();
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression("^SIMR-0001_\\d{8}-\\d{6}\\.rrec$").match(files[0]).hasMatch(), qPrintable(files[0]));
    tRecordingReader reader;
    QVERIFY2(reader.open((tRadarRecorder::RecordingsDirectory() + files[0]).toStdString()), reader.error().c_str());
    QVERIFY(!reader.indexRebuilt());
    QCOMPARE(QString::fromStdString(reader.header().serial), QStringLiteral("SIMR-0001"));
    std::vector<tRecord> records;
    for (std::size_t i = 0; i < reader.chunks().size(); ++i)
        QVERIFY(reader.readChunk(i, records));
    QVERIFY(reader.messages().empty());

    // The spokes recorded are a run of those the radar sent, byte for byte
    // and in order, with none missing.
    std::vector<const tRecord*> spokes;
    for (const tRecord& r : records)
        if (r.type == eRecordType::Spoke)
            spokes.push_back(&r);
    QVERIFY2(spokes.size() > 4096, qPrintable(QString::number(spokes.size())));
    std::size_t first = 0;
    while (first < tap.spokes.size() && tap.spokes[first] != spokes.front()->payload)
        ++first;
    QVERIFY2(first < tap.spokes.size(), "the first recorded spoke is one the radar sent");
    QVERIFY(first + spokes.size() <= tap.spokes.size());
    for (std::size_t i = 0; i < spokes.size(); ++i)
        QVERIFY2(tap.spokes[first + i] == spokes[i]->payload, qPrintable(QString("spoke %1 differs").arg(i)));

    // The radar's state opens the file; the alarm was raised, then cleared,
    // between the first and the last spoke; times never go back by more
    // than the threads' interleaving.
    bool modeOpens = false;
    for (const tRecord& r : records) {
        if (r.type == eRecordType::Spoke)
            break;
        modeOpens = modeOpens || r.type == eRecordType::Mode;
    }
    QVERIFY2(modeOpens, "the radar's state report before the first spoke");
    int64_t raised = 0;
    int64_t cleared = 0;
    for (const tRecord& r : records) {
        tAlarmEventRecord alarm;
        if ((r.type == eRecordType::AlarmRaised || r.type == eRecordType::AlarmCleared) && decodeAlarmEvent(r.payload, alarm)) {
            if (alarm.id != "error0x7fff0001")
                continue;
            QCOMPARE(QString::fromStdString(alarm.text), QStringLiteral("Radar error test"));
            QCOMPARE(alarm.kind, uint8_t(eAlarmKind::RadarError));
            (r.type == eRecordType::AlarmRaised ? raised : cleared) = r.time_us;
        }
    }
    QVERIFY(raised > spokes.front()->time_us);
    QVERIFY(cleared > raised);
    QVERIFY(cleared < spokes.back()->time_us);
    QVERIFY(spokes.back()->time_us - spokes.front()->time_us > 2500000);
}

void tst_RadarRecorder::webPageRecordsThroughTheCommandPath()
{
    connectRadar();
    const int before = recordings().size();
    // Not from a page of another site: it cannot send the page's header.
    QCOMPARE(webPost(m_webPort, "/api/record/on", false).status, 403);
    QVERIFY(!m_window->Recorder()->Recording());
    QCOMPARE(webPost(m_webPort, "/api/record/start").status, 404);
    QVERIFY(!m_window->Recorder()->Recording());

    tWebReply reply = webPostServed(m_webPort, "/api/record/on");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body.value("ok").toBool(), true);
    QCOMPARE(reply.body.value("reply").toString(), QStringLiteral("OK radar.record on"));
    // The same recording the window and the port see.
    QVERIFY(m_window->Recorder()->Recording());
    QVERIFY(m_window->Form()->pushMultiRadarRecord->isChecked());
    QVERIFY(command("get radar.state").contains(",\"recording\":1,"));
    QTRY_COMPARE_WITH_TIMEOUT(marks(), QStringList({"REC", "REC", "REC"}), 10000);
    QCOMPARE(recordings().size(), before + 1);

    reply = webPostServed(m_webPort, "/api/record/off");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body.value("reply").toString(), QStringLiteral("OK radar.record off"));
    QVERIFY(!m_window->Recorder()->Recording());
    QVERIFY(!m_window->Form()->pushMultiRadarRecord->isChecked());
    QVERIFY(command("get radar.state").contains(",\"recording\":0,"));
}

void tst_RadarRecorder::alwaysOnRecordsFromTheConnectionWithinTheCap()
{
    Ui::GUIDemo* ui = m_window->Form();
    if (ui->pushMultiRadarConnect->isChecked())
        ui->pushMultiRadarConnect->click();
    QVERIFY(!ui->pushMultiRadarConnect->isChecked());
    for (const QString& f : recordings())
        QFile::remove(tRadarRecorder::RecordingsDirectory() + f);
    // Two old recordings a hundred bytes short of the 1 MB cap (1,048,576 bytes).
    const QString dir = tRadarRecorder::RecordingsDirectory();
    auto old = [&](const QString& name, qint64 size, int age_s) {
        QFile f(dir + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age_s), QFileDevice::FileModificationTime));
    };
    old("SIMR-0001_20261201-000000.rrec", 600 * 1024, 7200);
    old("SIMR-0001_20261202-000000.rrec", 424 * 1024 - 100, 3600);
    m_root->writeConfig("tolvik_radar=\nradar_command_port=" + QByteArray::number(m_port)
                        + "\nradar_record=1\nradar_record_max_mb=1\n");

    connectRadar();
    // Recording from the connection on, without being asked.
    QVERIFY(m_window->Recorder()->Recording());
    QVERIFY(ui->pushMultiRadarRecord->isChecked());
    QVERIFY(command("get radar.state").contains(",\"recording\":1,"));
    // The new file's header keeps the folder under the cap: nothing deleted yet.
    QCOMPARE(recordings().size(), 3);
    // As the recording grows past the cap, the oldest goes first; the file
    // being written stays.
    const QString current = QFileInfo(m_window->Recorder()->CurrentFile()).fileName();
    QTRY_VERIFY_WITH_TIMEOUT(!recordings().contains("SIMR-0001_20261201-000000.rrec"), 60000);
    QVERIFY(recordings().contains(current));

    // Stopped by hand, it stays stopped for this connection.
    QCOMPARE(command("set radar.record off"), QStringLiteral("OK radar.record off"));
    QVERIFY(!QTest::qWaitFor([&] { return m_window->Recorder()->Recording(); }, 12000));
    ui->pushMultiRadarConnect->click();
    QVERIFY(!m_window->Recorder()->Recording());
    tRecordingReader reader;
    QVERIFY2(reader.open((dir + current).toStdString()), reader.error().c_str());
    QVERIFY(!reader.chunks().empty());
}

QTEST_MAIN(tst_RadarRecorder)
#include "tst_radarrecorder.moc"
