// The one place that decides what the pictures show: the connection, the
// radar's mode, a replay and the spokes themselves, in that order of weight.
#include "display/tVideoState.h"

#include <QRVClient/tRadarEnums.h>

#include <QSignalSpy>
#include <QtTest>

using namespace Vesmar::RadarSDK;

class tst_VideoState : public QObject
{
    Q_OBJECT
private slots:
    void causes_data();
    void causes();
    void noVideoAfterTwoRotations();
    void aNewConnectionForgetsTheOld();
    void degradedAboveTheShareOfMissingSpokes_data();
    void degradedAboveTheShareOfMissingSpokes();
    void degradedOnlyWhileLive();
};

namespace {

// One revolution of 100 spokes (azimuth steps of 40 in 4096), `missing` of
// them left out from the middle of the turn.
void Revolution(tVideoState& video, int missing)
{
    for (int i = 0; i < 100; ++i)
        if (i < 20 || i >= 20 + missing)
            video.SpokeArrived(uint32_t(i * 40));
}

} // namespace

void tst_VideoState::causes_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("mode");   // -1: no mode report yet
    QTest::addColumn<int>("replay"); // simulator state
    QTest::addColumn<eVideoState>("expected");
    QTest::newRow("never connected") << false << -1 << 0 << eVideoState::Disconnected;
    QTest::newRow("disconnected while transmitting") << false << int(EScannerTransmit) << 0
                                                     << eVideoState::Disconnected;
    QTest::newRow("connected, no report yet") << true << -1 << 0 << eVideoState::Off;
    QTest::newRow("off") << true << int(EScannerOff) << 0 << eVideoState::Off;
    QTest::newRow("no scanner") << true << int(EScannerNoScanner) << 0 << eVideoState::Off;
    QTest::newRow("warming up") << true << int(EScannerWarmingUp) << 0 << eVideoState::Standby;
    QTest::newRow("standby") << true << int(EScannerStandby) << 0 << eVideoState::Standby;
    QTest::newRow("standby while a replay plays") << true << int(EScannerStandby) << int(ESimulatorPlaying)
                                                  << eVideoState::Standby;
    QTest::newRow("transmit") << true << int(EScannerTransmit) << 0 << eVideoState::Live;
    QTest::newRow("replay playing") << true << int(EScannerTransmit) << int(ESimulatorPlaying)
                                    << eVideoState::Replay;
    QTest::newRow("replay paused") << true << int(EScannerTransmit) << int(ESimulatorPaused) << eVideoState::Replay;
    QTest::newRow("replay finished") << true << int(EScannerTransmit) << int(ESimulatorFinished)
                                     << eVideoState::Live;
}

void tst_VideoState::causes()
{
    QFETCH(bool, connected);
    QFETCH(int, mode);
    QFETCH(int, replay);
    QFETCH(eVideoState, expected);
    tVideoState video;
    QSignalSpy changes(&video, &tVideoState::StateChanged);
    video.SetConnected(true);
    if (mode >= 0)
        video.UpdateMode(uint32_t(mode));
    video.UpdateReplay(uint16_t(replay));
    video.SpokeArrived(0);
    if (!connected)
        video.SetConnected(false);
    QCOMPARE(video.State(), expected);
    if (expected != eVideoState::Disconnected) {
        QVERIFY(!changes.isEmpty());
        QCOMPARE(changes.last().at(0).value<eVideoState>(), expected);
    }
    QCOMPARE(tVideoState::Text(expected).isEmpty(), expected == eVideoState::Live);
}

void tst_VideoState::noVideoAfterTwoRotations()
{
    tVideoState video;
    QSignalSpy lost(&video, &tVideoState::NoVideoChanged);
    video.SetConnected(true);
    video.UpdateMode(EScannerStandby);
    video.UpdateMode(EScannerTransmit);
    QCOMPARE(video.State(), eVideoState::Live);
    // Two quick turns: the shortest period believed is one second.
    for (int turn = 0; turn < 3; ++turn)
        for (uint32_t a = 0; a < 2048; a += 64)
            video.SpokeArrived(a);
    QCOMPARE(video.RotationPeriod_ms(), int64_t(1000));
    QElapsedTimer waited;
    waited.start();
    QTRY_COMPARE_WITH_TIMEOUT(video.State(), eVideoState::NoVideo, 20000);
    QVERIFY2(waited.elapsed() >= 1900, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.last().at(0).toBool(), true);
    QCOMPARE(tVideoState::Text(video.State()), QStringLiteral("NO VIDEO"));

    // Spokes again: live, and the loss is over.
    video.SpokeArrived(100);
    video.Evaluate();
    QCOMPARE(video.State(), eVideoState::Live);
    QCOMPARE(lost.count(), 2);
    QCOMPARE(lost.last().at(0).toBool(), false);

    // Standby is no loss of video: the radar was asked to stop.
    QTRY_COMPARE_WITH_TIMEOUT(video.State(), eVideoState::NoVideo, 20000);
    video.UpdateMode(EScannerStandby);
    QCOMPARE(video.State(), eVideoState::Standby);
    QCOMPARE(lost.last().at(0).toBool(), false);
}

void tst_VideoState::aNewConnectionForgetsTheOld()
{
    tVideoState video;
    video.SetConnected(true);
    video.UpdateMode(EScannerTransmit);
    video.UpdateReplay(ESimulatorPlaying);
    video.SpokeArrived(0);
    QCOMPARE(video.State(), eVideoState::Replay);
    video.SetConnected(false);
    QCOMPARE(video.State(), eVideoState::Disconnected);
    // The next radar has said nothing yet: its picture is not the old replay.
    video.SetConnected(true);
    QCOMPARE(video.State(), eVideoState::Off);
}

void tst_VideoState::degradedAboveTheShareOfMissingSpokes_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("missing");
    QTest::addColumn<bool>("degraded");
    QTest::newRow("whole") << 10 << 0 << false;
    QTest::newRow("at the default limit") << 10 << 10 << false;
    QTest::newRow("one above the default limit") << 10 << 11 << true;
    QTest::newRow("half the spokes") << 10 << 50 << true;
    QTest::newRow("at a limit of 30") << 30 << 30 << false;
    QTest::newRow("one above a limit of 30") << 30 << 31 << true;
}

void tst_VideoState::degradedAboveTheShareOfMissingSpokes()
{
    QFETCH(int, limit);
    QFETCH(int, missing);
    QFETCH(bool, degraded);
    tVideoState video;
    video.SetDegradedLimit(limit);
    QSignalSpy changes(&video, &tVideoState::DegradedChanged);
    video.SetConnected(true);
    video.UpdateMode(EScannerTransmit);
    // The partial turn at start and a whole one: nothing judged, nothing wrong.
    video.SpokeArrived(3000);
    Revolution(video, 0);
    Revolution(video, 0);
    video.Evaluate();
    QVERIFY(!video.Degraded());
    QVERIFY(changes.isEmpty());
    // The revolution with spokes missing is judged when the next one begins.
    Revolution(video, missing);
    video.SpokeArrived(0);
    video.Evaluate();
    QCOMPARE(video.MissingPercent(), missing);
    QCOMPARE(video.Degraded(), degraded);
    QCOMPARE(video.DegradedText(), degraded ? QStringLiteral("VIDEO DEGRADED %1 %").arg(missing) : QString());
    QCOMPARE(changes.size(), degraded ? 1 : 0);
    // Whole again: it clears.
    Revolution(video, 0);
    video.SpokeArrived(0);
    video.Evaluate();
    QVERIFY(!video.Degraded());
    QCOMPARE(changes.size(), degraded ? 2 : 0);
    if (degraded)
        QCOMPARE(changes.last().at(0).toBool(), false);
}

void tst_VideoState::degradedOnlyWhileLive()
{
    tVideoState video;
    video.SetDegradedLimit(10);
    video.SetConnected(true);
    video.UpdateMode(EScannerTransmit);
    Revolution(video, 0);
    Revolution(video, 50);
    video.SpokeArrived(0);
    video.Evaluate();
    QVERIFY(video.Degraded());
    // Spokes out of order step back a little: no revolution ends there.
    video.SpokeArrived(80);
    video.SpokeArrived(40);
    video.SpokeArrived(120);
    video.Evaluate();
    QVERIFY(video.Degraded());
    QCOMPARE(video.MissingPercent(), 50);
    // Standby has its own words: degraded is not said over them.
    video.UpdateMode(EScannerStandby);
    QVERIFY(!video.Degraded());
    // A new connection starts counting afresh.
    video.SetConnected(true);
    video.UpdateMode(EScannerTransmit);
    video.Evaluate();
    QVERIFY(!video.Degraded());
}

QTEST_MAIN(tst_VideoState)
#include "tst_videostate.moc"
