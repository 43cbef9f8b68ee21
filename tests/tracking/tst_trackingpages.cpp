// The three tracking pages in the main window against the simulated radar: a
// zone with automatic acquisition acquires a ship that enters it, the
// filtered page lists the ship, and a navigation update changes own ship's
// motion and so the ship's closest point of approach.
//
// With STATION_SHOT_DIR set, the pages are also saved as pictures there.
#include <QAbstractButton> // before the test support, which clicks one

#include "radarlink/GUIDemo.h"
#include "radarlink/GuiTestSupport.h"
#include "tracking/tTabFiltered.h"
#include "ui_GUIDemo.h"
#include "TestDataRoot.h"
#include "UiThreadSpy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace Vesmar::RadarSDK;

class tst_TrackingPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void connectEnablesThePages();
    void updateMovesTheControlsBackToTheRadarsValues();
    void aZoneAcquiresAShipThatEntersIt();
    void theFilteredPageListsIt();
    void aNavigationUpdateChangesItsClosestApproach();
    void cancelOnTheFilteredPageEndsTheTrack();
    void disconnectDisablesThePages();
    void cleanupTestCase();

private:
    template <typename T> T* W(const QString& name) const { return m_window->findChild<T*>(name); }
    // The filtered table's row of the ship, -1 when it is not listed.
    int FilteredRow() const;
    QString FilteredCell(int column) const;
    void Shot(QWidget* page, const char* name);

    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
    UiThreadSpy* m_targets = nullptr;
    int32_t m_serverID = 0;
};

void tst_TrackingPages::initTestCase()
{
    m_root = new TestDataRoot;
    // A ship 1700 m ahead of a stationary own ship, steaming straight at it at
    // 10 knots; radar time runs ten times faster than real time.
    useScenario(m_root->path() + "/scenario.txt",
                "timescale factor=10\n"
                "radar serial=SIMR-0001 model=V4 streams=1 mode=transmit warmup=0 rpm=60 range=3704\n"
                "discovery delay=0.05\n"
                "ownship heading=0 speed=0\n"
                "target name=Inbound x=0 y=1700 course=180 speed=10 size=80\n");
    m_root->writeConfig("tolvik_radar=\n");
    m_window = new GUIDemo;
    m_window->resize(1400, 900);
    m_targets = new UiThreadSpy(m_window, &GUIDemo::UpdateTargetTarget_signal);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->Form()->_comboMultiRadarSelect->count() > 0, 60000);
}

void tst_TrackingPages::cleanupTestCase()
{
    delete m_targets;
    delete m_window;
    delete m_root;
}

int tst_TrackingPages::FilteredRow() const
{
    const QAbstractItemModel* m = W<QTableView>("widgetRankingTable")->model();
    for (int r = 0; m && r < m->rowCount(); ++r)
        if (m->data(m->index(r, 1)).toString() == QString::number(m_serverID))
            return r;
    return -1;
}

QString tst_TrackingPages::FilteredCell(int column) const
{
    const int row = FilteredRow();
    const QAbstractItemModel* m = W<QTableView>("widgetRankingTable")->model();
    return row < 0 ? QString() : m->data(m->index(row, column)).toString();
}

void tst_TrackingPages::Shot(QWidget* page, const char* name)
{
    const QString dir = qEnvironmentVariable("STATION_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    m_window->Form()->tabs->setCurrentWidget(page);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window))
        return;
    m_window->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

void tst_TrackingPages::connectEnablesThePages()
{
    QVERIFY(!m_window->Form()->tabTracking->isEnabled());
    QVERIFY(!m_window->Form()->tabFiltered->isEnabled());
    QVERIFY(m_window->Form()->tabNavigation->isEnabled());
    const QStringList box = answerMessageBox([this] { m_window->Form()->pushMultiRadarConnect->click(); });
    QCOMPARE(box.value(0), QStringLiteral("<none>"));
    QVERIFY(m_window->Form()->tabTracking->isEnabled());
    QVERIFY(m_window->Form()->tabFiltered->isEnabled());
    QVERIFY(m_window->Form()->tabNavigation->isEnabled());

    // The tracker's state on connection reaches the displays and, being the
    // first after a connection, the controls.
    QTRY_COMPARE_WITH_TIMEOUT(W<QLineEdit>("editTZRangeEnd_1")->text(), QStringLiteral("1500"), 60000);
    QCOMPARE(W<QSpinBox>("spinTZRangeEnd_1")->value(), 1500);
    QTRY_COMPARE_WITH_TIMEOUT(W<QLineEdit>("editDZDistance")->text(), QStringLiteral("500"), 60000);
    QCOMPARE(W<QSpinBox>("spinDZDistance")->value(), 500);
    QTRY_COMPARE_WITH_TIMEOUT(W<QLineEdit>("editInstallMaxRange")->text(), QStringLiteral("88896.0"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(W<QDoubleSpinBox>("spinInstallMaxRange")->maximum(), 88896.0, 60000); // feature 53, metres
    QCOMPARE(W<QLineEdit>("editZonesEnabled")->text(), QStringLiteral("0"));
}

void tst_TrackingPages::updateMovesTheControlsBackToTheRadarsValues()
{
    // Edits kept back by "auto Send" off; Update brings the radar's values
    // back, the danger limits included although the tracker reports them unchanged.
    auto* autoSend = W<QCheckBox>("_checkAutoSend");
    autoSend->setChecked(false);
    W<QSpinBox>("spinDZDistance")->setValue(900);
    W<QSpinBox>("spinTZRangeEnd_1")->setValue(1400);
    W<QPushButton>("pushUpdateManual")->click();
    QTRY_COMPARE_WITH_TIMEOUT(W<QSpinBox>("spinDZDistance")->value(), 500, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(W<QSpinBox>("spinTZRangeEnd_1")->value(), 1500, 60000);
    QCOMPARE(W<QLineEdit>("editDZDistance")->text(), QStringLiteral("500"));
}

void tst_TrackingPages::aZoneAcquiresAShipThatEntersIt()
{
    // Zone 0 lies ahead from 500 to 1500 m; the operator lets it acquire and
    // alarm, and switches the zones and the filtered output on.
    W<QCheckBox>("_checkAutoSend")->setChecked(true);
    W<QCheckBox>("checkTZAutoAcquire_1")->click();
    W<QCheckBox>("checkTZAlarmsEnable_1")->click();
    W<QCheckBox>("checkZonesEnabled")->click();
    W<QCheckBox>("checkFilteredTargets")->click();
    QTRY_COMPARE_WITH_TIMEOUT(W<QLineEdit>("editTZAutoAcquire_1")->text(), QStringLiteral("1"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(W<QLineEdit>("editZonesEnabled")->text(), QStringLiteral("1"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(W<QLineEdit>("editFilteredTargets")->text(), QStringLiteral("1"), 60000);

    auto acquired = [&] {
        for (const QList<QVariant>& call : *m_targets) {
            const tTargetPtr t = call.at(0).value<tTargetPtr>();
            if (t && t->sources == ETTSourceAutoZone0) {
                m_serverID = t->serverID;
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(acquired(), 60000);
    QVERIFY(m_serverID > 0);
}

void tst_TrackingPages::theFilteredPageListsIt()
{
    // The snapshot of the revolution that acquired it may still be on its way.
    QTRY_COMPARE_WITH_TIMEOUT(FilteredCell(4), QStringLiteral("Auto Zone 0"), 60000);
    // Steady, heading straight at own ship: closest approach near zero, soon,
    // so inside the danger limits (500 m, 360 s).
    QTRY_COMPARE_WITH_TIMEOUT(FilteredCell(3), QStringLiteral("Steady"), 60000);
    QVERIFY2(FilteredCell(6).toDouble() < 50.0, qPrintable(FilteredCell(6)));
    QVERIFY(FilteredCell(5).contains(QStringLiteral("Dangerous")));
    QVERIFY(W<QLabel>("labelFilteredAcquired")->text().toInt() >= 1);
    QCOMPARE(W<QLabel>("labelFilteredHeading")->text(), QStringLiteral("0.0 deg, True"));
    Shot(m_window->Form()->tabTracking, "tracking");
    Shot(m_window->Form()->tabFiltered, "filtered");
}

void tst_TrackingPages::aNavigationUpdateChangesItsClosestApproach()
{
    // Own ship sets off east at 10 m/s, sent once.
    W<QDoubleSpinBox>("spinNav1SendHz")->setValue(0.0);
    W<QComboBox>("comboNav1Speed")->setCurrentIndex(1);
    W<QDoubleSpinBox>("spinNav1Speed")->setValue(10.0);
    W<QDoubleSpinBox>("spinNav1Direction")->setValue(90.0);
    W<QPushButton>("pushNav1Send")->click();

    // The ship now passes astern: its closest approach opens beyond the danger
    // distance (some 1 km) and it is no longer dangerous.
    QTRY_VERIFY_WITH_TIMEOUT(FilteredCell(6).toDouble() > 500.0, 60000);
    QVERIFY(!FilteredCell(5).contains(QStringLiteral("Dangerous")));
    QCOMPARE(W<QLabel>("labelFilteredSpeed")->text(), QStringLiteral("10.0 m/s, Ground"));
    QCOMPARE(W<QLabel>("labelFilteredCourse")->text(), QStringLiteral("90.0 deg"));
    const tTargetPtr last = m_targets->last().at(0).value<tTargetPtr>();
    QVERIFY(last);
    QCOMPARE(last->serverID, m_serverID);
    QVERIFY2(last->cpa_m > 500u, qPrintable(QString::number(last->cpa_m)));
    Shot(m_window->Form()->tabNavigation, "navigation");
    Shot(m_window->Form()->tabFiltered, "filtered-after-navigation");
}

void tst_TrackingPages::cancelOnTheFilteredPageEndsTheTrack()
{
    UiThreadSpy snapshots(m_window, &GUIDemo::UpdateFilteredTargets_signal);
    auto* table = W<QTableView>("widgetRankingTable");
    table->selectRow(FilteredRow());
    QCOMPARE(m_window->TabFiltered()->SelectedServerID(), uint32_t(m_serverID));
    W<QPushButton>("pushFilteredCancel")->click();
    auto cancelled = [&] {
        for (const QList<QVariant>& call : *m_targets) {
            const tTargetPtr t = call.at(0).value<tTargetPtr>();
            if (t && t->serverID == m_serverID && t->state == ETargetCancelled)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(cancelled(), 60000);
    // One snapshot lists it once more as canceled; the ship itself is ranked
    // on under a new server ID, so the selection ends.
    auto listedCanceled = [&] {
        for (const QList<QVariant>& call : snapshots) {
            const tTTFilteredTargets f = call.at(0).value<tTTFilteredTargets>();
            for (std::size_t i = 0; i < f.size(); ++i)
                if (f[i].ServerID() == uint32_t(m_serverID) && f[i].Status() == ETargetStatusCanceled)
                    return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(listedCanceled(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->TabFiltered()->SelectedServerID(), 0u, 60000);
    QCOMPARE(FilteredRow(), -1);
}

void tst_TrackingPages::disconnectDisablesThePages()
{
    m_window->Form()->pushMultiRadarConnect->click();
    QVERIFY(!m_window->Form()->tabTracking->isEnabled());
    QVERIFY(!m_window->Form()->tabFiltered->isEnabled());
    QVERIFY(!m_window->Form()->tabNavigation->isEnabled());
}

QTEST_MAIN(tst_TrackingPages)
#include "tst_trackingpages.moc"
