// The replay page: which controls the radar's replay feature allows, and the
// replay requests, observed through the simulated radar's own reports.
#include "radarlink/GUIDemo.h"
#include "tabs/tTabSimulation.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "ReportRecorder.h"
#include "TabTestSupport.h"
#include "TestDataRoot.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace Vesmar::RadarSDK;

// Checks the replay page at three levels: the progress text alone, the enabling rule on a bare
// widget with its own client, and a complete replay in the main window. The scenario written by
// initTestCase() supplies one radar for each combination of replay state and flags, and two
// recordings, each with one unknown property. The rule test connects to the radars by serial
// number, while the button test goes through the window's radar list. A separate report recorder
// on the window's client shows what the radar answered, independently of the page's labels.
class tst_TabSimulation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void progressText_data();
    void progressText();
    void replayFeatureRule_data();
    void replayFeatureRule();
    void replayButtonsDriveTheRadar();
    void cleanupTestCase();

private:
    TestDataRoot* m_root = nullptr;
};

void tst_TabSimulation::initTestCase()
{
    m_root = new TestDataRoot;
    // Radars whose replay feature (state:flags) differs; list = bit 0, pause = bit 1.
    useScenario(m_root->path() + "/scenario.txt",
                "radar serial=REPLAY-ALL model=V4 warmup=0 mode=transmit feature=63:3:3\n"
                "radar serial=REPLAY-SUP model=V4 warmup=0 feature=63:2:3\n"
                "radar serial=REPLAY-NOPAUSE model=V4 warmup=0 feature=63:3:1\n"
                "radar serial=REPLAY-RESTR model=V4 warmup=0 feature=63:1:2\n"
                "radar serial=REPLAY-NONE model=V4 warmup=0 feature=63:0:3\n"
                "discovery delay=0.05\n"
                "replay name=crossing.rec size=-1 duration=120 seed=9 heading=90 speed=8\n"
                "replay name=harbour.rec size=2048 duration=-1\n");
    // Written before any GUIDemo window is built in these tests.
    m_root->writeConfig("tolvik_radar=\n");
}

void tst_TabSimulation::cleanupTestCase()
{
    delete m_root;
}

void tst_TabSimulation::progressText_data()
{
    // The progress counts hundredths of a percent, so 4567 reads 45.67 and 10000 is the complete
    // recording; -1 stands for a progress that is not known.
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("hundredths") << 4567 << "45.67 %";
    QTest::newRow("zero") << 0 << "0.00 %";
    QTest::newRow("complete") << 10000 << "100.00 %";
    QTest::newRow("unknown") << -1 << "unknown";
}

void tst_TabSimulation::progressText()
{
    QFETCH(int, progress);
    QFETCH(QString, text);
    QCOMPARE(tTabSimulation::ProgressText(progress), text);
}

void tst_TabSimulation::replayFeatureRule_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("page");
    QTest::addColumn<bool>("list");  // Get List and the name list
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("others"); // Start, Stop, Query
    QTest::newRow("active, list and pause") << "REPLAY-ALL" << true << true << true << true;
    // Both flag bits are set for this radar, yet every control is off: the flags count only when
    // the feature's state allows its use. The page itself stays enabled.
    QTest::newRow("supported only") << "REPLAY-SUP" << true << false << false << false;
    QTest::newRow("active, no pause") << "REPLAY-NOPAUSE" << true << true << false << true;
    // With flags 2 only the pause bit is set, so the list controls are off. Start, Stop and Query
    // follow the state alone and stay on.
    QTest::newRow("restricted, pause only") << "REPLAY-RESTR" << true << false << true << true;
    // Only the page is disabled here. The controls' own states are left on, which is why the other
    // columns are true.
    QTest::newRow("not supported") << "REPLAY-NONE" << false << true << true << true;
}

void tst_TabSimulation::replayFeatureRule()
{
    QFETCH(QString, serial);
    QFETCH(bool, page);
    QFETCH(bool, list);
    QFETCH(bool, pause);
    QFETCH(bool, others);

    // Declared before the tab and the client, so it is destroyed after them and the tab never
    // outlives its widgets.
    QWidget widget;
    tTabSimulation tab(nullptr, nullptr, &widget);
    tImageClient client;
    QCOMPARE(client.Connect(serial.toUtf8().constData(), 0), EOK);
    tab.SetClient(&client);
    // A control's own state, whatever the page's.
    auto enabled = [&widget](const char* name) {
        // isEnabled() would be false for every child of a disabled page. Qt sets this attribute
        // only on a widget that was itself disabled, which keeps the rule for the control apart
        // from the rule for the page.
        return !widget.findChild<QWidget*>(name)->testAttribute(Qt::WA_ForceDisabled);
    };
    QCOMPARE(widget.isEnabled(), page);
    QCOMPARE(enabled("pushReplayGetList"), list);
    QCOMPARE(enabled("comboReplayNames"), list);
    QCOMPARE(enabled("pushReplayPause"), pause);
    QCOMPARE(enabled("pushReplayStart"), others);
    QCOMPARE(enabled("pushReplayStop"), others);
    QCOMPARE(enabled("pushReplayQuery"), others);
    // The page has to go grey from ClearClient() alone, as the client is still connected at this
    // point.
    tab.ClearClient();
    QVERIFY(!widget.isEnabled());
    client.Disconnect();
}

void tst_TabSimulation::replayButtonsDriveTheRadar()
{
    GUIDemo window;
    Ui::GUIDemo* form = window.Form();
    QCOMPARE(connectEntry(window, 5, 0), QStringLiteral("<none>"));
    QWidget* page = form->tabSimulation;
    QVERIFY(page->isEnabled());
    ReportRecorder reports;
    window.ImageClient()->AddStateObserver(&reports);
    auto label = [page](const char* name) { return page->findChild<QLabel*>(name)->text(); };
    auto push = [page](const char* name) { page->findChild<QPushButton*>(name)->click(); };
    QComboBox* names = page->findChild<QComboBox*>("comboReplayNames");

    // The connection's query already brought the list; Get List asks again.
    QTRY_COMPARE_WITH_TIMEOUT(names->count(), 2, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(label("labelReplayState"), QStringLiteral("ESimulatorIdle"), 60000);
    push("pushReplayGetList");
    // No event loop has run since the click, so the page must empty the list and the labels itself
    // instead of waiting for the radar's answer.
    QCOMPARE(names->count(), 0);
    QCOMPARE(label("labelReplaySize"), QString());
    // Until the radar's list is back no entry is current: Start sends nothing.
    reports.Clear();
    push("pushReplayStart");
    QTRY_COMPARE_WITH_TIMEOUT(names->count(), 2, 60000);
    // Leaves time for the status that a Start sent by mistake would bring; without the wait the
    // check below could pass too early.
    QTest::qWait(300);
    QVERIFY(reports.ReplayStatuses().empty());
    QCOMPARE(names->itemText(0), QStringLiteral("crossing.rec"));
    // The first recording has size -1 and the second duration -1, so selecting each in turn shows
    // "unknown" in one label and a number in the other.
    QCOMPARE(label("labelReplaySize"), QStringLiteral("unknown"));
    QCOMPARE(label("labelReplayDuration"), QStringLiteral("120"));
    names->setCurrentIndex(1);
    QCOMPARE(label("labelReplaySize"), QStringLiteral("2048"));
    QCOMPARE(label("labelReplayDuration"), QStringLiteral("unknown"));
    names->setCurrentIndex(0);

    push("pushReplayStart");
    QTRY_COMPARE_WITH_TIMEOUT(label("labelReplayState"), QStringLiteral("ESimulatorPlaying"), 60000);
    QCOMPARE(label("labelReplayStatusName"), QStringLiteral("crossing.rec"));
    QCOMPARE(QByteArray(reports.ReplayStatuses().front().name), QByteArray("crossing.rec"));
    // 120 s of recording: one second is 0.83 %.
    auto percent = [&label] { return label("labelReplayProgress").section(' ', 0, 0).toDouble(); };
    QVERIFY(label("labelReplayProgress").endsWith(" %"));
    // 0.5 % of 120 s is reached after 0.6 s of replay, which proves that the progress moves.
    QTRY_VERIFY_WITH_TIMEOUT(percent() > 0.5, 60000);
    saveShot(&window, form->tabs, page, "replay-running.png");

    push("pushReplayPause");
    QTRY_COMPARE_WITH_TIMEOUT(label("labelReplayState"), QStringLiteral("ESimulatorPaused"), 60000);
    // Kept as the displayed text, so the later comparisons are exact to a hundredth of a percent.
    const QString pausedAt = label("labelReplayProgress");
    // Each Query is answered with the status, which a paused replay keeps
    // where it stopped, also a while later.
    reports.Clear();
    push("pushReplayQuery");
    QTRY_VERIFY2_WITH_TIMEOUT(!reports.ReplayStatuses().empty(), "the radar's answer to the first query", 30000);
    QCOMPARE(label("labelReplayProgress"), pausedAt);
    // A replay still running would advance by about 1 % in this time, far more than the label's
    // resolution, so an unchanged text proves the pause.
    QTest::qWait(1200);
    // Cleared before the click, so that a recorded status can only be newer than the first answer.
    reports.Clear();
    push("pushReplayQuery");
    QTRY_VERIFY2_WITH_TIMEOUT(!reports.ReplayStatuses().empty(), "the radar's answer to the second query", 30000);
    QCOMPARE(label("labelReplayProgress"), pausedAt);

    // The same button resumes a paused replay, and the state goes back to playing.
    push("pushReplayPause");
    QTRY_COMPARE_WITH_TIMEOUT(label("labelReplayState"), QStringLiteral("ESimulatorPlaying"), 60000);
    push("pushReplayStop");
    QTRY_COMPARE_WITH_TIMEOUT(label("labelReplayState"), QStringLiteral("ESimulatorStopped"), 60000);

    // The recorder is declared after the window and so destroyed before it; it has to be
    // unregistered while both exist.
    window.ImageClient()->RemoveStateObserver(&reports);
    // The button that connects also ends the connection, which disables the page but leaves its
    // last texts standing.
    form->pushMultiRadarConnect->click();
    QVERIFY(!page->isEnabled());
    QCOMPARE(label("labelReplayState"), QStringLiteral("ESimulatorStopped")); // kept
}

QTEST_MAIN(tst_TabSimulation)
#include "tst_tabsimulation.moc"
