// A recording made from the simulated radar through the station, opened
// again as a radar of the list: it feeds the pictures like the radar did,
// says "PLAYBACK" and its time on every data strip and in `get radar.state`,
// leaves the radar's controls disabled, seeks from its time line, and a file
// that is not a recording is refused with a message.
#include "cmdport/MyRadarCommandThread.h"
#include "display/tDataStrip.h"
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "display/tVideoState.h"
#include "playback/tPlaybackBar.h"
#include "playback/tPlaybackRadar.h"
#include "radarlink/GUIDemo.h"
#include "radarlink/tMultiRadar.h"
#include "recorder/tRadarRecorder.h"
#include "ui_GUIDemo.h"
#include "../radarlink/GuiTestSupport.h"
#include "TestDataRoot.h"
#include "TestPorts.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSlider>
#include <QThread>
#include <QtTest>

class tst_PlaybackE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recordingPlaysAsARadarOfTheList();
    void notARecordingIsRefused();
    void cleanupTestCase();

private:
    QJsonObject state();
    QStringList marks() const;

    TestDataRoot* m_root = nullptr;
    quint16 m_port = 0;
    QThread* m_thread = nullptr;
    GUIDemo* m_window = nullptr;
};

void tst_PlaybackE2E::initTestCase()
{
    m_root = new TestDataRoot;
    useScenario(m_root->path() + "/scenario.txt", "radar serial=SIMR-0001 model=V4 streams=1 warmup=0 mode=transmit rpm=48\n"
                                                  "discovery delay=0.05\n"
                                                  "ownship heading=0 speed=0\n"
                                                  "target name=Alpha x=0 y=926 course=90 speed=3 size=80\n");
    m_port = freeTcpPort();
    m_root->writeConfig("tolvik_radar=\nradar_command_port=" + QByteArray::number(m_port) + "\n");
    m_window = new GUIDemo;
    m_window->resize(1000, 900);
    m_window->show();
    auto* worker = new MyRadarCommandThread;
    m_thread = new QThread;
    worker->moveToThread(m_thread);
    connect(m_thread, &QThread::started, worker, &MyRadarCommandThread::doWork);
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread->start();
    QTRY_VERIFY2_WITH_TIMEOUT(m_window->Form()->_comboMultiRadarSelect->count() > 0, "the simulated radar in the list",
                              30000);
}

void tst_PlaybackE2E::cleanupTestCase()
{
    delete m_window;
    m_thread->requestInterruption();
    m_thread->quit();
    m_thread->wait(10000);
    delete m_root;
}

QJsonObject tst_PlaybackE2E::state()
{
    QTcpSocket socket;
    if (!connectTo(socket, m_port) || readReplyLine(socket, 30000) != QLatin1String("[Radar cpp Server:]"))
        return {};
    socket.write("get radar.state\r\n");
    return QJsonDocument::fromJson(readReplyLine(socket, 30000).toUtf8()).object();
}

QStringList tst_PlaybackE2E::marks() const
{
    QStringList out;
    for (tTabBaseSpokes* p : {static_cast<tTabBaseSpokes*>(m_window->TabBScan()),
                              static_cast<tTabBaseSpokes*>(m_window->TabPPI()),
                              static_cast<tTabBaseSpokes*>(m_window->TabPPITM())})
        out << p->DataStrip()->StationMarkText();
    return out;
}

void tst_PlaybackE2E::recordingPlaysAsARadarOfTheList()
{
    Ui::GUIDemo* ui = m_window->Form();
    // Record about four revolutions of the live radar.
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    QVERIFY(ui->pushMultiRadarConnect->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->PixelCellSize_mm() > 0, 60000);
    ui->pushMultiRadarRecord->click();
    QVERIFY(m_window->Recorder()->Recording());
    const QString file = QFileInfo(m_window->Recorder()->CurrentFile()).completeBaseName();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->Recorder()->Writer().chunksWritten() >= 5, 60000);
    ui->pushMultiRadarRecord->click();
    QVERIFY(!m_window->Recorder()->Recording());
    ui->pushMultiRadarConnect->click();
    QVERIFY(!ui->pushMultiRadarConnect->isChecked());
    QCOMPARE(m_window->VideoState()->State(), eVideoState::Disconnected);

    // It is in the radar list, after the radar.
    const QString serial = "REC-" + file;
    QTRY_VERIFY_WITH_TIMEOUT(ui->_comboMultiRadarSelect->findText(serial) > 0, 10000);
    QVERIFY(m_window->MultiRadar()->SelectSerial(serial));
    QCOMPARE(answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); }), QStringList{"<none>"});
    QVERIFY(ui->pushMultiRadarConnect->isChecked());
    QVERIFY(m_window->PlaybackBar()->isVisible());

    // The recorded state and spokes drive the pictures as the radar did.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->VideoState()->State(), eVideoState::Live, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(marks().at(0).startsWith("PLAYBACK 20"), 10000);
    for (const QString& mark : marks())
        QVERIFY2(QRegularExpression("^PLAYBACK \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(mark).hasMatch(),
                 qPrintable(mark));
    QJsonObject s = state();
    QCOMPARE(s.value("serial").toString(), serial);
    QCOMPARE(s.value("playback").toInt(), 1);
    QCOMPARE(s.value("recording").toInt(), 0);
    const QDateTime start = m_window->Playback()->StartUtc();
    const QDateTime end = m_window->Playback()->EndUtc();
    const QDateTime at = QDateTime::fromString(s.value("playback_time").toString(), Qt::ISODateWithMs);
    QVERIFY2(at >= start && at <= end, qPrintable(s.value("playback_time").toString()));
    // Nothing here can change a radar.
    QVERIFY(!ui->pushMultiRadarRecord->isEnabled());
    QVERIFY(!ui->tabImage->isEnabled());
    QCOMPARE(m_window->ImageClient()->IsConnected(), false);

    // Seek to the end of the time line, at 16 times: it plays out and stops.
    tPlaybackBar* bar = m_window->PlaybackBar();
    emit bar->SpeedBox()->activated(4);
    QCOMPARE(m_window->Playback()->Player()->speed(), 16u);
    bar->Slider()->setFocus();
    QTest::keyClick(bar->Slider(), Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->Playback()->Player()->ended(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(bar->PlayButton()->text(), QStringLiteral("Play"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->Playback()->PositionUtc().msecsTo(end) < 1250, 5000);

    ui->pushMultiRadarConnect->click();
    QVERIFY(!m_window->PlaybackBar()->isVisible());
    s = state();
    QCOMPARE(s.value("playback").toInt(), 0);
    QCOMPARE(s.value("playback_time").toString(), QString());
    QCOMPARE(marks(), QStringList({"", "", ""}));
}

void tst_PlaybackE2E::notARecordingIsRefused()
{
    Ui::GUIDemo* ui = m_window->Form();
    QFile bad(tRadarRecorder::RecordingsDirectory() + "bad.rrec");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("this is not a recording\n");
    bad.close();
    m_window->MultiRadar()->MultiRadar_UpdateRadarList();
    QVERIFY(m_window->MultiRadar()->SelectSerial("REC-bad"));
    const QStringList box = answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    QCOMPARE(box.value(0), QStringLiteral("Error"));
    QVERIFY2(box.value(1).contains("Cannot play the recording REC-bad") && box.value(1).contains("not a radar recording"),
             qPrintable(box.value(1)));
    QVERIFY(!ui->pushMultiRadarConnect->isChecked());
    QCOMPARE(state().value("playback").toInt(), 0);
}

QTEST_MAIN(tst_PlaybackE2E)
#include "tst_playback_e2e.moc"
