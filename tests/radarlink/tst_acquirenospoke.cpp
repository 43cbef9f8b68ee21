// "Acquire Target" before any spoke has reached the window: there is no sample
// size yet, so no request may go to the tracker, although the radar transmits
// and the tracker would answer one.
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TestDataRoot.h"
#include "UiThreadSpy.h"

#include <QtTest>

using namespace Vesmar::RadarSDK;

class tst_AcquireNoSpoke : public QObject
{
    Q_OBJECT
private slots:
    void acquisitionBeforeAnySpokeSendsNothing();
};

void tst_AcquireNoSpoke::acquisitionBeforeAnySpokeSendsNothing()
{
    TestDataRoot root;
    // Transmitting from the start, every spoke lost on the way, one ship 926 m ahead.
    useScenario(root.path() + "/scenario.txt", "timescale factor=4\n"
                                               "radar serial=SIMR-0001 model=V4 streams=1 mode=transmit warmup=0 rpm=60\n"
                                               "discovery delay=0.05\n"
                                               "fault spokes drop=1\n"
                                               "ownship heading=0 speed=0\n"
                                               "target name=Alpha x=0 y=926 course=90 speed=0 size=80\n");
    root.writeConfig("tolvik_radar=\n");
    GUIDemo window;
    QTRY_VERIFY_WITH_TIMEOUT(window.Form()->_comboMultiRadarSelect->count() > 0, 60000);
    QCOMPARE(answerMessageBox([&] { window.Form()->pushMultiRadarConnect->click(); }).value(0),
             QStringLiteral("<none>"));
    QTRY_COMPARE_WITH_TIMEOUT(window.Form()->editScannerState->text(), QStringLiteral("Transmit"), 60000);

    UiThreadSpy targets(&window, &GUIDemo::UpdateTargetTarget_signal);
    QCOMPARE(window.PixelCellSize_mm(), 0u);
    window.TargetAcquire(512, 0);
    // Several revolutions: any request would have been worked and answered.
    QTest::qWait(2000);
    QCOMPARE(targets.count(), 0);

    // The tracker does answer a request sent at this moment.
    window.TrackingClient()->Acquire(0, 926, 0, eBearingReference(0));
    QTRY_VERIFY_WITH_TIMEOUT(targets.count() > 0, 60000);
    QCOMPARE(window.PixelCellSize_mm(), 0u);
}

QTEST_MAIN(tst_AcquireNoSpoke)
#include "tst_acquirenospoke.moc"
