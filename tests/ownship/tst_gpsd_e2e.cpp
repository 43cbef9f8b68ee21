// The gpsd client against Debian's gpsd, started by the test on free ports
// and fed NMEA 0183 over UDP: own ship's heading and fix come through, go
// stale within 6 s of gpsd being killed, and are back when it returns.
#include "GpsdRunner.h"
#include "NmeaText.h"
#include "TestDataRoot.h"
#include "ownship/tGpsdClient.h"
#include "ownship/tOwnShipSource.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Sends own ship's sentences to gpsd's UDP port, 10 a second, as a ship's
// network does; the heading is whatever the test sets.
class NmeaFeed : public QObject
{
public:
    explicit NmeaFeed(quint16 port) : m_port(port)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Send(); });
        m_timer.start(100);
    }
    double heading = 10.0;

private:
    void Send()
    {
        QByteArray datagram = NmeaSentence(QByteArray("IIHDT,") + QByteArray::number(heading, 'f', 1) + ",T");
        if (++m_ticks % 10 == 0) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            const QByteArray time = now.toString(QStringLiteral("HHmmss.zz")).left(9).toLatin1();
            const QByteArray date = now.toString(QStringLiteral("ddMMyy")).toLatin1();
            datagram += NmeaSentence("GPRMC," + time + ",A,5737.200,N,01142.000,E,12.0,16.0," + date + ",,,A");
            datagram += NmeaSentence("GPVTG,16.0,T,,M,12.0,N,22.2,K,A");
        }
        m_socket.writeDatagram(datagram, QHostAddress::LocalHost, m_port);
    }
    QUdpSocket m_socket;
    QTimer m_timer;
    quint16 m_port;
    int m_ticks = 0;
};

} // namespace

class tst_GpsdE2E : public QObject
{
    Q_OBJECT
private slots:
    void HeadingFixStaleAndBack();
};

void tst_GpsdE2E::HeadingFixStaleAndBack()
{
    TestDataRoot root;
    GpsdRunner gpsd;
    QVERIFY(gpsd.Start());
    root.writeConfig("[General]\ngpsd_host=127.0.0.1\ngpsd_port=" + QByteArray::number(gpsd.TcpPort()) + "\n");
    NmeaFeed feed(gpsd.UdpPort());
    tOwnShipSource own;
    tGpsdClient client(own, SteadyClock());
    client.Start();

    auto view = [&own] { return own.View(SteadyClock()()); };
    QTRY_VERIFY_WITH_TIMEOUT(view().lat_deg.has_value() && view().heading_deg.has_value(), 20000);
    QCOMPARE(view().source, tOwnShipView::eSource::Gpsd);
    QVERIFY(std::fabs(*view().lat_deg - 57.62) < 1e-6);
    QVERIFY(std::fabs(*view().lon_deg - 11.70) < 1e-6);
    QVERIFY(std::fabs(*view().cog_deg - 16.0) < 0.01);
    QVERIFY(std::fabs(*view().sog_kn - 12.0) < 0.01);
    QVERIFY(std::fabs(*view().heading_deg - 10.0) < 0.01);

    // The heading follows a turn.
    for (double h = 20; h <= 90; h += 10) {
        feed.heading = h;
        QTRY_VERIFY_WITH_TIMEOUT(std::fabs(view().heading_deg.value_or(-1) - h) < 0.01, 5000);
    }

    // gpsd killed: stale within 6 s, nothing shown as live.
    gpsd.Stop();
    QElapsedTimer sinceKill;
    sinceKill.start();
    QTRY_VERIFY_WITH_TIMEOUT(view().stale, 6000);
    QVERIFY(sinceKill.elapsed() <= 6000);
    QCOMPARE(view().source, tOwnShipView::eSource::None);
    QVERIFY(!view().heading_deg);

    // gpsd back on its ports: so is own ship.
    QVERIFY(gpsd.Start());
    QTRY_COMPARE_WITH_TIMEOUT(client.State(), tGpsdClient::eState::Connected, 40000);
    QTRY_VERIFY_WITH_TIMEOUT(!view().stale && view().heading_deg.has_value(), 20000);
    QCOMPARE(view().source, tOwnShipView::eSource::Gpsd);
}

QTEST_GUILESS_MAIN(tst_GpsdE2E)
#include "tst_gpsd_e2e.moc"
