// The gpsd client against a gpsd stand-in on a real TCP port, for what a real
// gpsd cannot be made to do at will: write broken lines, accept and never
// speak, vanish and come back on the same port. Each change of state is one
// log line however many attempts it takes.
#include "app/LogFile.h"
#include "ownship/tGpsdClient.h"
#include "ownship/tOwnShipSource.h"
#include "TestDataRoot.h"
#include "TestPorts.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// A gpsd stand-in: accepts one client at a time and writes what it is given.
class FakeGpsd : public QObject
{
public:
    explicit FakeGpsd(quint16 port) : m_port(port)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                m_client = s;
                ++m_connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { m_received += s->readAll(); });
                if (m_greet)
                    s->write(R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})" "\n");
            }
        });
    }
    bool Listen() { return m_server.listen(QHostAddress::LocalHost, m_port); }
    void Close()
    {
        m_server.close();
        if (m_client)
            m_client->abort();
        m_client = nullptr;
    }
    void Write(const QByteArray& bytes)
    {
        QVERIFY(m_client);
        m_client->write(bytes);
        m_client->flush();
    }
    QTcpSocket* m_client = nullptr;
    QTcpServer m_server;
    quint16 m_port;
    int m_connections = 0;
    bool m_greet = true;
    QByteArray m_received;
};

int LogLinesWith(const QString& text)
{
    QFile file(logFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')).filter(text).size();
}

void WriteConfig(TestDataRoot& root, quint16 port, const QByteArray& host = "127.0.0.1")
{
    root.writeConfig("[General]\ngpsd_host=" + host + "\ngpsd_port=" + QByteArray::number(port) + "\n");
}

} // namespace

class tst_GpsdClient : public QObject
{
    Q_OBJECT
private slots:
    void init() { tOwnShipSource::instance().Reset(); }
    void TakesFixesAndSkipsBadLines();
    void LongestLine_data();
    void LongestLine();
    void ReconnectsWithOneLogLinePerChange();
    void GpsdThatNeverSpeaks();
    void EmptyHostIsOff();
    void DefaultEndpoint();
};

void tst_GpsdClient::TakesFixesAndSkipsBadLines()
{
    TestDataRoot root;
    const quint16 port = freeTcpPort();
    FakeGpsd gpsd(port);
    QVERIFY(gpsd.Listen());
    WriteConfig(root, port);
    tOwnShipSource own;
    tGpsdClient client(own, SteadyClock());
    QSignalSpy ais(&client, &tGpsdClient::AisReport);
    client.Start();
    QTRY_COMPARE(client.State(), tGpsdClient::eState::Connected);
    QTRY_VERIFY(gpsd.m_received.contains("?WATCH={\"enable\":true,\"json\":true"));

    gpsd.Write("{\"class\":\"ATT\",\"device\":\"udp://x\",\"heading\":,\"mag_st\":\"N\"}\n"
               "{\"class\":\"TPV\",\"lat\":57.62,\"lon\":11.7,\"track\":16.0,\"speed\":3.0866}\n"
               "not json at all\n"
               "{\"class\":\"ATT\",\"heading\":15.5}\n"
               "{\"class\":\"AIS\",\"type\":1,\"mmsi\":257000001,\"lat\":34572000,\"lon\":7020000}\n");
    QTRY_COMPARE(client.BadLines(), qint64(2));
    QTRY_COMPARE(ais.count(), 1);
    const tOwnShipView view = own.View(SteadyClock()());
    QCOMPARE(view.source, tOwnShipView::eSource::Gpsd);
    QCOMPARE(*view.lat_deg, 57.62);
    QCOMPARE(*view.heading_deg, 15.5);
    QVERIFY(std::fabs(*view.sog_kn - 6.0) < 0.001);
    // The first bad line is logged, the next one only counted.
    QCOMPARE(LogLinesWith(QStringLiteral("bad line skipped")), 1);
    QCOMPARE(LogLinesWith(QStringLiteral("connected to gpsd at 127.0.0.1:%1").arg(port)), 1);
}

void tst_GpsdClient::LongestLine_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("taken");
    QTest::newRow("at the limit") << tGpsdClient::kLongestLine << true;
    QTest::newRow("one byte more") << tGpsdClient::kLongestLine + 1 << false;
}

void tst_GpsdClient::LongestLine()
{
    QFETCH(int, length);
    QFETCH(bool, taken);
    TestDataRoot root;
    const quint16 port = freeTcpPort();
    FakeGpsd gpsd(port);
    QVERIFY(gpsd.Listen());
    WriteConfig(root, port);
    tOwnShipSource own;
    tGpsdClient client(own, SteadyClock());
    client.Start();
    QTRY_COMPARE(client.State(), tGpsdClient::eState::Connected);

    // A heading padded with blanks (still JSON) to the length, then a line
    // that is short: the long one is taken or dropped, the next one always taken.
    QByteArray line = R"({"class":"ATT","heading":10.0})";
    line.append(QByteArray(length - line.size(), ' '));
    QCOMPARE(line.size(), length);
    gpsd.Write(line + "\n");
    gpsd.Write("{\"class\":\"TPV\",\"track\":20.0}\n");
    QTRY_VERIFY(own.View(SteadyClock()()).cog_deg.has_value());
    QCOMPARE(own.View(SteadyClock()()).heading_deg.has_value(), taken);
    QCOMPARE(LogLinesWith(QStringLiteral("longer than")), taken ? 0 : 1);
}

void tst_GpsdClient::ReconnectsWithOneLogLinePerChange()
{
    TestDataRoot root;
    const quint16 port = freeTcpPort();
    FakeGpsd gpsd(port);
    QVERIFY(gpsd.Listen());
    WriteConfig(root, port);
    tOwnShipSource own;
    tGpsdClient client(own, SteadyClock());
    client.Start();
    QTRY_COMPARE(client.State(), tGpsdClient::eState::Connected);

    gpsd.Close(); // gpsd goes away
    QTRY_COMPARE(client.State(), tGpsdClient::eState::Unreachable);
    // Attempts at 1, 2 and 4 s find nobody: the pause grows, the log is quiet.
    QTRY_COMPARE_WITH_TIMEOUT(client.RetryDelayMs(), 8000, 15000);
    QCOMPARE(LogLinesWith(QStringLiteral("lost gpsd at 127.0.0.1:%1").arg(port)), 1);
    QCOMPARE(LogLinesWith(QStringLiteral("not available")), 0);

    QVERIFY(gpsd.Listen()); // and comes back on its port
    QTRY_COMPARE_WITH_TIMEOUT(client.State(), tGpsdClient::eState::Connected, 20000);
    QCOMPARE(client.RetryDelayMs(), int(tGpsdClient::kFirstRetryMs));
    QCOMPARE(LogLinesWith(QStringLiteral("connected to gpsd")), 2);
    gpsd.Write("{\"class\":\"ATT\",\"heading\":200.0}\n");
    QTRY_VERIFY(own.View(SteadyClock()()).heading_deg.has_value());
}

void tst_GpsdClient::GpsdThatNeverSpeaks()
{
    TestDataRoot root;
    const quint16 port = freeTcpPort();
    FakeGpsd gpsd(port);
    gpsd.m_greet = false;
    QVERIFY(gpsd.Listen());
    WriteConfig(root, port);
    tOwnShipSource own;
    tGpsdClient client(own, SteadyClock());
    QElapsedTimer timer;
    timer.start();
    client.Start();
    QTRY_COMPARE_WITH_TIMEOUT(client.State(), tGpsdClient::eState::Silent, 15000);
    QVERIFY(timer.elapsed() >= tGpsdClient::kGreetingLimitMs);
    QCOMPARE(LogLinesWith(QStringLiteral("said nothing")), 1);
    // It tries again, and a second silent connection says nothing new.
    QTRY_VERIFY_WITH_TIMEOUT(gpsd.m_connections >= 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(client.RetryDelayMs(), 4000, 15000);
    QCOMPARE(LogLinesWith(QStringLiteral("said nothing")), 1);
}

void tst_GpsdClient::EmptyHostIsOff()
{
    TestDataRoot root;
    root.writeConfig("[General]\ngpsd_host=\n");
    tOwnShipSource own;
    tGpsdClient client(own, SteadyClock());
    client.Start();
    QCOMPARE(client.State(), tGpsdClient::eState::Off);
    QCOMPARE(LogLinesWith(QStringLiteral("gpsd_host is empty")), 1);
}

void tst_GpsdClient::DefaultEndpoint()
{
    TestDataRoot root;
    root.writeConfig("[General]\ntolvik_radar=nnnnnn\ngpsd_port=70000\n");
    QCOMPARE(tGpsdClient::ConfiguredHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(tGpsdClient::ConfiguredPort(), quint16(2947));
}

QTEST_GUILESS_MAIN(tst_GpsdClient)
#include "tst_gpsdclient.moc"
