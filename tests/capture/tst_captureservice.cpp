// The real executable, headless, against a fast simulated radar: every
// revolution lands in the day directory as a full-size and a reduced PNG named
// after the radar's settings, and a changed name format applies from the next
// scan without a restart.
#include "TestDataRoot.h"
#include "StationProcess.h"

#include <QDate>
#include <QDir>
#include <QImage>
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
                   "timescale factor=2\ndiscovery delay=0.2\n");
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
    QVERIFY(m_station.waitForFinished(20000));
    delete m_root;
}

void tst_CaptureService::scansArriveInPairsNamedAfterTheSettings()
{
    // Wait for two whole scans with the settings the radar reports by then.
    QTRY_VERIFY_WITH_TIMEOUT(pngs().size() >= 6, 90000);
    const QRegularExpression name(
        "^rdr-(\\d{8})-(\\d{6})-(\\d+)-(\\d+)-(\\d+)-(\\d+)-(\\d+)-(\\d+)-(\\d+)-(2048|256)\\.png$");
    QMap<QString, QStringList> sizesByScan;
    for (const QString& file : pngs()) {
        const auto m = name.match(file);
        QVERIFY2(m.hasMatch(), qPrintable(file));
        QCOMPARE(m.captured(1), QDate::currentDate().toString("yyyyMMdd"));
        sizesByScan[m.captured(9)] << m.captured(10);
    }
    // A scan is stored as a pair: the full image and the reduced one.
    int pairs = 0;
    for (const QStringList& sizes : sizesByScan)
        pairs += sizes.contains("2048") && sizes.contains("256");
    QVERIFY(pairs >= 2);

    // The latest pair carries the radar's settings: 48 rpm, 3 nm, gain 50 %.
    // The scan being written may have its full image without the reduced
    // one yet: take the latest whole pair.
    const QStringList files = pngs();
    QString last;
    for (const QString& file : files)
        if (file.contains("-48-5556-50-") && file.endsWith("-2048.png")
            && files.contains(QString(file).replace("-2048.png", "-256.png")))
            last = file;
    QVERIFY2(!last.isEmpty(), qPrintable(files.join(' ')));
    m_full = last;
    m_reduced = QString(last).replace("-2048.png", "-256.png");
    QVERIFY(files.contains(m_reduced));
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
}

void tst_CaptureService::changedFormatAppliesFromTheNextScan()
{
    m_root->writeConfig("radar_command_port=" + QByteArray::number(m_socket.peerPort())
                        + "\ntolvik_radar=SIMR-0001\ntolvik_reduced_filesize=256\n"
                          "tolvik_file_format=\"scan_no , rdr,img_size_px,.png\"\n");
    QTRY_VERIFY_WITH_TIMEOUT(pngs().filter(QRegularExpression("^\\d+-rdr-2048\\.png$")).size() >= 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(pngs().filter(QRegularExpression("^\\d+-rdr-256\\.png$")).size() >= 1, 30000);
    QVERIFY(m_station.state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_CaptureService)
#include "tst_captureservice.moc"
