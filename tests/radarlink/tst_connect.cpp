// A whole connection to a simulated radar through the main window: connect,
// power up, transmit, range, acquire, disconnect.
#include "cmdport/tRadarStatus.h"
#include "radarlink/GUIDemo.h"
#include "radarlink/tScannerInfo.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TestDataRoot.h"
#include "UiThreadSpy.h"

#include <QtTest>

// The slots run in the order declared and share one window. Later tests rely on what earlier ones
// left behind (connected, then transmitting, then set to 1852 m), so they cannot be reordered or
// run alone.
class tst_Connect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void connectPublishesTheRadar();
    void powerAndTransmitFollowTheRadar();
    void rangeFromTheListReachesTheRadar();
    void acquisitionAtAShipTracksIt();
    void disconnectResetsTheStatus();
    void cleanupTestCase();

private:
    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
};

void tst_Connect::initTestCase()
{
    m_root = new TestDataRoot;
    // The scenario path has to be in the environment before the window below starts the client
    // library.
    useOneShipAheadScenario(m_root->path());
    m_root->writeConfig("tolvik_radar=\n");
    m_window = new GUIDemo;
    QTRY_VERIFY_WITH_TIMEOUT(m_window->Form()->_comboMultiRadarSelect->count() > 0, 60000);
}

void tst_Connect::cleanupTestCase()
{
    // The window was started on files placed under the root, so it goes first.
    delete m_window;
    delete m_root;
}

void tst_Connect::connectPublishesTheRadar()
{
    const QStringList box = answerMessageBox([this] { m_window->Form()->pushMultiRadarConnect->click(); });
    QCOMPARE(box.value(0), QStringLiteral("<none>"));
    QVERIFY(m_window->Form()->pushMultiRadarConnect->isChecked());
    QVERIFY(m_window->Form()->groupScanner->isEnabled());

    const tRadarStatus s = tRadarStatus::snapshot();
    QVERIFY(s.health);
    QCOMPARE(s.serial, QStringLiteral("SIMR-0001"));
    // Connecting itself publishes power 1 and 35 rpm. The simulated radar is off and set to 48
    // rpm; its reports replace both values later.
    QCOMPARE(s.power, 1);
    QCOMPARE(s.rpm, 35);
    QCOMPARE(s.imageClient, m_window->ImageClient());
    QCOMPARE(s.kick, 1); // the Kick Radar box starts checked
    // Reports follow the query made at connection.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Form()->editScannerType->text().isEmpty(), 60000);
    // The radar is off, and says so in its first mode report, although that
    // report equals the zeroed copy kept before the connection.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Form()->editScannerState->text(), QStringLiteral("Off"), 60000);
    // Read once, without waiting: the record has to be up to date by the time the state text
    // shows.
    QCOMPARE(tRadarStatus::snapshot().power, 0);
}

void tst_Connect::powerAndTransmitFollowTheRadar()
{
    m_window->Form()->checkScannerPower->click();
    // The click sends the request and unchecks the box; the report checks it again.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Form()->editScannerState->text(), QStringLiteral("Standby"), 60000);
    QVERIFY(m_window->Form()->checkScannerPower->isChecked());
    // Power in the record counts 0 for off, 2 for standby and 3 for transmitting.
    QCOMPARE(tRadarStatus::snapshot().power, 2);

    m_window->Form()->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Form()->editScannerState->text(), QStringLiteral("Transmit"), 60000);
    QCOMPARE(tRadarStatus::snapshot().power, 3);
    QCOMPARE(tRadarStatus::snapshot().transmit, 1);
    // The cell size stays 0 until spokes arrive, and the acquisition test below divides by it.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->PixelCellSize_mm() > 0, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(tRadarStatus::snapshot().rpm, 48, 60000);
}

void tst_Connect::rangeFromTheListReachesTheRadar()
{
    QComboBox* ranges = m_window->Form()->comboScannerRange;
    ranges->setCurrentIndex(ranges->findText("1 Nm"));
    // The list entry is turned into metres within the call, so the spin box needs no wait; the
    // radar's own answer does.
    QCOMPARE(m_window->Form()->spinScannerRange->value(), 1852);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Form()->editScannerRange->text(), QStringLiteral("1852.0 m "), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(tRadarStatus::snapshot().range, 1852, 60000);
    // 1852 m over 1024 samples.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->PixelCellSize_mm(), 1808u, 60000);
}

void tst_Connect::acquisitionAtAShipTracksIt()
{
    UiThreadSpy targets(m_window, &GUIDemo::UpdateTargetTarget_signal);
    // The request takes a sample number, not metres: 926000 / 1808 is about 512, the middle of the
    // 1024 samples.
    const double sample = 926.0 * 1000.0 / m_window->PixelCellSize_mm();
    m_window->TargetAcquire(sample, 0.2);
    QTRY_VERIFY_WITH_TIMEOUT(targets.count() > 0, 60000);
    const tTargetPtr target = targets.last().at(0).value<tTargetPtr>();
    QVERIFY(target);
    // Accepts 867 to 985 m, as the tracker's estimate need not match the ship's position exactly.
    QVERIFY(qAbs(int(target->range_m) - 926) < 60);
}

void tst_Connect::disconnectResetsTheStatus()
{
    // The button is still checked from the first test, so this click unchecks it and disconnects
    // before returning.
    m_window->Form()->pushMultiRadarConnect->click();
    QVERIFY(!m_window->Form()->groupScanner->isEnabled());
    const tRadarStatus s = tRadarStatus::snapshot();
    QVERIFY(!s.health);
    QCOMPARE(s.power, 0);
    QCOMPARE(s.rpm, 0);
    QCOMPARE(s.kick, 0);
    QVERIFY(s.serial.isEmpty());
    QVERIFY(!s.imageClient);
    QCOMPARE(s.range, 1852); // kept
    QVERIFY(!m_window->ImageClient()->IsConnected());
}

QTEST_MAIN(tst_Connect)
#include "tst_connect.moc"
