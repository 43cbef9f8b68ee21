// A recording made from the simulated radar through the station, opened
// again as a radar of the list: it feeds the pictures like the radar did,
// says "PLAYBACK" and its time on every data strip and in `get radar.state`,
// leaves the radar's controls disabled, seeks from its time line, and a file
// that is not a recording is refused with a message.
#include "display/tDataStrip.h"
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "display/tVideoState.h"
#include "playback/tPlaybackBar.h"
#include "playback/tPlaybackRadar.h"
#include "radarlink/tMultiRadar.h"
#include "recorder/tRadarRecorder.h"
#include "ui_GUIDemo.h"
#include "WindowStation.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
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
    void tooFastForTheStationIsSaid();
    void notARecordingIsRefused();
    void cleanupTestCase();

private:
    QJsonObject state();
    QStringList marks() const;

    tWindowStation m_station;
    TestDataRoot* m_root = nullptr;
    quint16 m_port = 0;
    GUIDemo* m_window = nullptr;
    QString m_serial;              // the recording the first test made
};

void tst_PlaybackE2E::initTestCase()
{
    m_station.Start();
    m_root = m_station.Root();
    m_port = m_station.Port();
    m_window = m_station.Window();
}

void tst_PlaybackE2E::cleanupTestCase()
{
    m_station.Stop();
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
    m_serial = serial;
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

// At 16 times a station that cannot draw the spokes as fast is not queued
// for: the player waits for it, falls behind the recording's time and the
// bar says so; at a speed it can keep, the bar stops saying it.
void tst_PlaybackE2E::tooFastForTheStationIsSaid()
{
    QVERIFY(!m_serial.isEmpty());
    Ui::GUIDemo* ui = m_window->Form();
    // A spoke observer beside the station's that takes 1 ms a spoke: 16 times
    // 1,638 spokes a second is 26 s of work for each second.
    struct tSlow : public Vesmar::RadarSDK::iImageClientSpokeObserver
    {
        void UpdateSpoke(const Vesmar::RadarSDK::Spoke::t9174Spoke*) override { QThread::usleep(1000); }
    } slow;
    m_window->Playback()->AddSpokeObserver(&slow);
    QVERIFY(m_window->MultiRadar()->SelectSerial(m_serial));
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    QVERIFY(ui->pushMultiRadarConnect->isChecked());
    tPlaybackBar* bar = m_window->PlaybackBar();
    emit bar->SpeedBox()->activated(4);
    QCOMPARE(m_window->Playback()->Player()->speed(), 16u);
    QTRY_VERIFY_WITH_TIMEOUT(bar->TimeLabel()->text().endsWith(" UTC (cannot keep up)"), 30000);
    QVERIFY(m_window->Playback()->Player()->lateRecords() > 0);
    // Behind, not racing ahead: the position is where the slow station is.
    QVERIFY(!m_window->Playback()->Player()->ended());

    m_window->Playback()->RemoveSpokeObserver(&slow);
    m_window->Playback()->Player()->setLoop(true);
    emit bar->SpeedBox()->activated(0);
    QCOMPARE(m_window->Playback()->Player()->speed(), 1u);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->TimeLabel()->text().contains("cannot keep up"), 10000);
    ui->pushMultiRadarConnect->click();
    QVERIFY(!ui->pushMultiRadarConnect->isChecked());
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
