// The real executable, headless, against a fast simulated radar whose network
// loses and reorders some spokes: every revolution lands in the day directory
// as a full-size and a reduced PNG named after the radar's settings and
// describing itself, a full-size name never appears before both files are
// complete, and a changed name format applies from the next scan without a
// restart.
#include "TestDataRoot.h"
#include "StationProcess.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class tst_CaptureService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scansArriveInPairsNamedAfterTheSettings();
    void imagesShowEchoesOnATransparentBackground();
    void changedFormatAppliesFromTheNextScan();
    void cleanupTestCase();

private:
    QStringList pngs() const
    {
        return QDir(m_root->path() + "/data/radar/" + QDate::currentDate().toString("yyyy-MM-dd"))
            .entryList({"*.png"}, QDir::Files, QDir::Name);
    }
    QString dayFile(const QString& name) const
    {
        return m_root->path() + "/data/radar/" + QDate::currentDate().toString("yyyy-MM-dd") + "/" + name;
    }
    QString command(const QByteArray& text)
    {
        m_socket.write(text + "\r\n");
        return readReplyLine(m_socket, 10000);
    }

    TestDataRoot* m_root = nullptr;
    QProcess m_station;
    QTcpSocket m_socket;
    QString m_full;
    QString m_reduced;
};

void tst_CaptureService::initTestCase()
{
    m_root = new TestDataRoot;
    const quint16 port = freeTcpPort();
    m_root->writeConfig("radar_command_port=" + QByteArray::number(port)
                        + "\ntolvik_radar=SIMR-0001\ntolvik_reduced_filesize=256\n");
    QFile scenario(m_root->path() + "/scenario.txt");
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    // The harbour approach, the radar already transmitting, its clock twice as fast.
    scenario.write("radar serial=SIMR-0001 model=V4 warmup=1 mode=transmit rpm=48 range=5556\n"
                   "timescale factor=2\ndiscovery delay=0.2\nfault spokes drop=0.01 reorder=0.01\n");
    scenario.close();

    startStation(m_station, m_root->path(), scenario.fileName());
    QVERIFY(m_station.waitForStarted(5000));
    QVERIFY(connectWhenListening(m_socket, port));
    QCOMPARE(readReplyLine(m_socket), QStringLiteral("[Radar cpp Server:]"));
}

void tst_CaptureService::cleanupTestCase()
{
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        QCOMPARE(command("set radar kill"), QStringLiteral("OK radar.kill"));
    QVERIFY(waitForStationExit(m_station));
    delete m_root;
}

void tst_CaptureService::scansArriveInPairsNamedAfterTheSettings()
{
    const QRegularExpression name(
        "^rdr-(\\d{8})-(\\d{6})-(\\d+)-(\\d+)-(\\d+)-(\\d+)-(\\d+)-(\\d+)-(\\d+)-(2048|256)\\.png$");
    // Watch the directory as a supervising program would: whenever a
    // full-size name is there, its reduced partner is there too, and both
    // read as whole pictures. Wait for two such pairs with the settings the
    // radar reports by then: 48 rpm, 3 nm, gain 50 %.
    QStringList complete;
    QElapsedTimer waited;
    waited.start();
    while (complete.size() < 2 && waited.elapsed() < 240000) {
        for (const QString& file : pngs()) {
            const auto m = name.match(file);
            QVERIFY2(m.hasMatch(), qPrintable(file));
            QCOMPARE(m.captured(1), QDate::currentDate().toString("yyyyMMdd"));
            if (m.captured(10) != "2048" || complete.contains(file))
                continue;
            const QString partner = QString(file).replace("-2048.png", "-256.png");
            QVERIFY2(QFileInfo::exists(dayFile(partner)), qPrintable(file + " without " + partner));
            QImageReader full(dayFile(file));
            QImageReader reduced(dayFile(partner));
            QCOMPARE(full.read().size(), QSize(2048, 2048));
            QCOMPARE(reduced.read().size(), QSize(256, 256));
            if (file.contains("-48-5556-50-"))
                complete << file;
        }
        QTest::qWait(50);
    }
    QVERIFY2(complete.size() >= 2,
             qPrintable("gave up waiting for two whole pairs at 48 rpm, 3 nm, gain 50 %; there are: " + pngs().join(' ')));
    m_full = complete.last();
    m_reduced = QString(m_full).replace("-2048.png", "-256.png");
}

void tst_CaptureService::imagesShowEchoesOnATransparentBackground()
{
    const QImage full(dayFile(m_full));
    QCOMPARE(full.size(), QSize(2048, 2048));
    QVERIFY(full.hasAlphaChannel());
    QCOMPARE(qAlpha(full.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(full.pixel(2047, 2047)), 0);
    int echoes = 0;
    for (int y = 0; y < 2048; y += 4)
        for (int x = 0; x < 2048; x += 4)
            echoes += qAlpha(full.pixel(x, y)) != 0;
    // Coast, islands, ships and clutter, but far from a filled picture.
    QVERIFY2(echoes > 500, qPrintable(QString::number(echoes)));
    QVERIFY2(echoes < 2048 * 2048 / 16 / 2, qPrintable(QString::number(echoes)));

    const QImage reduced(dayFile(m_reduced));
    QCOMPARE(reduced.size(), QSize(256, 256));
    QCOMPARE(qAlpha(reduced.pixel(0, 0)), 0);

    // Both say what they show: the radar, the time and the scale.
    for (const QImage& image : {full, reduced}) {
        QCOMPARE(image.text("radar_serial"), QStringLiteral("SIMR-0001"));
        QCOMPARE(image.text("rpm"), QStringLiteral("48"));
        QCOMPARE(image.text("range_m"), QStringLiteral("5556"));
        QCOMPARE(image.text("img_size_px"), QString::number(image.width()));
        const QDateTime composed = QDateTime::fromString(image.text("Creation Time"), Qt::ISODateWithMs);
        QVERIFY(qAbs(composed.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        // The radar's sample length in whole millimetres: 1024 samples reach
        // the range, to a millimetre each.
        const double perSample = image.text("metres_per_pixel").toDouble() * image.width() / 2048.0;
        QVERIFY2(qAbs(perSample * 1024 - 5556) < 1.1, qPrintable(image.text("metres_per_pixel")));
    }
}

void tst_CaptureService::changedFormatAppliesFromTheNextScan()
{
    m_root->writeConfig("radar_command_port=" + QByteArray::number(m_socket.peerPort())
                        + "\ntolvik_radar=SIMR-0001\ntolvik_reduced_filesize=256\n"
                          "tolvik_file_format=\"scan_no , rdr,img_size_px,.png\"\n");
    QTRY_VERIFY2_WITH_TIMEOUT(pngs().filter(QRegularExpression("^\\d+-rdr-2048\\.png$")).size() >= 1,
                              "a full-size scan named in the new format", 120000);
    QTRY_VERIFY2_WITH_TIMEOUT(pngs().filter(QRegularExpression("^\\d+-rdr-256\\.png$")).size() >= 1,
                              "a reduced scan named in the new format", 60000);
    QVERIFY(m_station.state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_CaptureService)
#include "tst_captureservice.moc"
