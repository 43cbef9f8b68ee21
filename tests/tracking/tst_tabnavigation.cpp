// The navigation page: send rates, single and periodic sends, and the values
// reaching the simulated tracker in tenths (read back from the own-vessel
// part of its filtered-targets snapshots).
#include "tracking/tTabNavigation.h"
#include "TrackerLink.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QLabel>
#include <QtTest>

#include <memory>

using namespace Vesmar::RadarSDK;

// The tests work the page's controls and observe two things: the button and timer of each of the
// two updates, and the own-vessel header of the snapshots the tracker sends back. The tracker is
// shared by the whole run and remembers the last values it was sent, while each test gets a fresh
// page. A test that reads snapshots therefore has to use values that differ from what earlier
// tests left behind, or allow for them.
class tst_TabNavigation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void initialForm();
    void sendRate_data();
    void sendRate();
    void valuesReachTheTrackerInTenths_data();
    void valuesReachTheTrackerInTenths();
    void periodicSendAndEditsThatSendNothing();
    void readingInTheOperatorsUnits_data();
    void readingInTheOperatorsUnits();

private:
    // Gives null when no child has both this name and this type. The callers use the result
    // directly, so names and types must match the form.
    template <typename T> T* W(const QString& name) const { return m_page->findChild<T*>(name); }
    // Own-vessel heading, course and speed of the first snapshot that comes
    // after `after` snapshots.
    tTTFilteredHeader NextHeader(std::size_t after) const
    {
        // Two more snapshots are awaited, not one, because the next may have been put together
        // before the click took effect. With `after` at 10 the wait ends once 12 are recorded.
        if (!QTest::qWaitFor([&] { return m_link->recorder.filtered().size() > after + 1; }, 60000))
            qWarning("gave up waiting for the tracker's snapshot number %zu", after + 2);
        // One copy serves both the size test and the access, as the library's threads may add a
        // snapshot in between. The newest one is returned; after a timeout it is a zeroed header,
        // which fails the caller's comparison with any other value.
        const auto all = m_link->recorder.filtered();
        return all.size() > after + 1 ? all.back().Header() : tTTFilteredHeader{};
    }

    std::unique_ptr<tTrackerFixture> m_tracker;
    std::unique_ptr<tTabOnPage<tTabNavigation>> m_onPage;
    tTrackerLink* m_link = nullptr;
    QWidget* m_page = nullptr;
    tTabNavigation* m_tab = nullptr;
};

void tst_TabNavigation::initTestCase()
{
    m_tracker = std::make_unique<tTrackerFixture>(
        "TT-NAV", QByteArray("timescale factor=10\n"
                         "radar serial=TT-NAV model=V4 mode=transmit warmup=0 rpm=60 range=6000\n"
                         "ownship heading=0 speed=0\n"));
    m_link = m_tracker->link.get();
    QCOMPARE(m_link->result, EOK);
    // The navigation values are read back from filtered-targets snapshots, so these must be
    // switched on for the whole run.
    QVERIFY(m_link->client.SetFilteredTargetsEnable(true));
    // From here on the list is never empty, which the tests rely on when they call back() on it.
    QTRY_VERIFY(!m_link->recorder.filtered().empty());
}

void tst_TabNavigation::init()
{
    // The tab takes two arguments ahead of the page, both null here; the page itself is added by
    // tTabOnPage.
    m_onPage = std::make_unique<tTabOnPage<tTabNavigation>>(nullptr, nullptr);
    m_page = m_onPage->page.get();
    m_tab = m_onPage->tab.get();
    m_tab->OnConnected(&m_link->client);
}

void tst_TabNavigation::cleanup()
{
    // Destroying the tab after each test also ends its send timers, so a test that failed with a
    // timer running cannot disturb the next one.
    m_onPage.reset();
}

void tst_TabNavigation::cleanupTestCase()
{
    m_tracker.reset();
}

void tst_TabNavigation::initialForm()
{
    // The entries' texts begin with a space, which is part of the comparison.
    QCOMPARE(W<QComboBox>("comboNav1Direction")->currentText(), QStringLiteral(" True"));
    QCOMPARE(W<QComboBox>("comboNav2Direction")->currentText(), QStringLiteral(" COG"));
    QCOMPARE(W<QComboBox>("comboNav1Speed")->currentText(), QStringLiteral(" None"));
    QCOMPARE(W<QComboBox>("comboNav2Speed")->currentText(), QStringLiteral(" SOG"));
    QCOMPARE(W<QComboBox>("comboNav2MagVar")->itemText(1), QStringLiteral(" Valid"));
    QCOMPARE(W<QDoubleSpinBox>("spinNav1MagVar")->minimum(), -180.0);
    QCOMPARE(W<QSlider>("sliderNav1MagVar")->minimum(), -180);
    QCOMPARE(W<QDoubleSpinBox>("spinNav2Speed")->suffix(), QStringLiteral(" m/s"));
    QCOMPARE(W<QDoubleSpinBox>("spinNav2SendHz")->value(), 1.0);
    QCOMPARE(W<QSpinBox>("spinNavN2KPriority")->value(), 5);
    // 1 Hz from the form: periodic, not yet running.
    QVERIFY(W<QPushButton>("pushNav1Send")->isCheckable());
    // The interval is 1000 ms divided by the rate in Hz.
    QCOMPARE(m_tab->SendTimer(1)->interval(), 1000);
    QVERIFY(!m_tab->SendTimer(1)->isActive());
    // A null client disables the page; a client enables it.
    m_tab->OnConnected(nullptr);
    QVERIFY(!m_page->isEnabled());
    m_tab->OnConnected(&m_link->client);
    QVERIFY(m_page->isEnabled());
    // The float spin boxes drive their sliders.
    W<QDoubleSpinBox>("spinNav1Direction")->setValue(180.0);
    QCOMPARE(W<QSlider>("sliderNav1Direction")->value(), 180);
}

// The interval is 1000 / rate in whole milliseconds, so 3 Hz gives 333. Rate 0 has no interval of
// its own: the timer keeps the 1000 ms of the form's 1 Hz, and the button turns from a switch into
// a plain push button.
void tst_TabNavigation::sendRate_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("checkable");

    QTest::newRow("3 Hz") << 3.0 << 333 << true;
    QTest::newRow("0.1 Hz") << 0.1 << 10000 << true;
    QTest::newRow("100 Hz") << 100.0 << 10 << true;
    QTest::newRow("0: once per click") << 0.0 << 1000 << false;
}

void tst_TabNavigation::sendRate()
{
    QFETCH(double, rate);
    QFETCH(int, interval);
    QFETCH(bool, checkable);

    // Buttons and timers here: what a click sends tells the tracker nothing.
    W<QComboBox>("comboNav2Direction")->setCurrentIndex(0);
    W<QComboBox>("comboNav2Speed")->setCurrentIndex(0);
    auto* send = W<QPushButton>("pushNav2Send");
    // The click checks the button, and that starts the timer; the rate is then changed while it
    // runs.
    send->click(); // running at 1 Hz
    QVERIFY(send->isChecked());
    QVERIFY(m_tab->SendTimer(2)->isActive());

    W<QDoubleSpinBox>("spinNav2SendHz")->setValue(rate);
    QCOMPARE(m_tab->SendTimer(2)->interval(), interval);
    QCOMPARE(send->isCheckable(), checkable);
    // A new rate other than 0 leaves the periodic send running. Rate 0 ends it: the button comes
    // up and the timer stops without a click.
    QCOMPARE(send->isChecked(), checkable);
    QCOMPARE(m_tab->SendTimer(2)->isActive(), checkable);
    QCOMPARE(m_tab->SendTimer(1)->interval(), 1000); // the other update keeps its own

    // For a periodic rate this click releases the button and stops the timer. For rate 0 it is a
    // single send that starts neither, so the same two checks hold for every row.
    send->click();
    QVERIFY(!send->isChecked());
    QVERIFY(!m_tab->SendTimer(2)->isActive());
}

void tst_TabNavigation::valuesReachTheTrackerInTenths_data()
{
    QTest::addColumn<int>("direction");   // combo index
    QTest::addColumn<double>("degrees");
    QTest::addColumn<int>("speed");       // combo index
    QTest::addColumn<double>("metresPerSecond");
    QTest::addColumn<int>("magVar");      // combo index
    QTest::addColumn<double>("variation");
    QTest::addColumn<int>("heading");     // in the snapshot, tenths
    QTest::addColumn<int>("headingType");
    QTest::addColumn<int>("course");
    QTest::addColumn<int>("speedOut");

    // The tracker keeps what it was told, so the rows build on each other:
    // a heading steers the course until a course over ground is sent.
    QTest::newRow("true heading 359.9, 12.3 m/s over ground")
        << 3 << 359.9 << 1 << 12.3 << 0 << 0.0 << 3599 << 2 << 3599 << 123;
    // Magnetic 90.0 plus the variation of -4.5 steers a course of 85.5, hence 855, while the
    // heading stays 900 with type 1. Speed index 0 sends no speed, so the 123 of the row before
    // remains.
    QTest::newRow("magnetic 90.0 with variation -4.5")
        << 2 << 90.0 << 0 << 0.0 << 1 << -4.5 << 900 << 1 << 855 << 123;
    // 200.05 is 2000.5 tenths and becomes 2001; 0.05 m/s is half a tenth and becomes 1. Heading
    // 900 and its type are left from the row before.
    QTest::newRow("course over ground 200.05 rounds up") << 1 << 200.05 << 2 << 0.05 << 0 << 0.0 << 900 << 1 << 2001 << 1;
}

void tst_TabNavigation::valuesReachTheTrackerInTenths()
{
    QFETCH(int, direction);
    QFETCH(double, degrees);
    QFETCH(int, speed);
    QFETCH(double, metresPerSecond);
    QFETCH(int, magVar);
    QFETCH(double, variation);
    QFETCH(int, heading);
    QFETCH(int, headingType);
    QFETCH(int, course);
    QFETCH(int, speedOut);

    // Rate 0: one update per click, at once, and the button never stays down.
    W<QDoubleSpinBox>("spinNav1SendHz")->setValue(0.0);
    W<QComboBox>("comboNav1Direction")->setCurrentIndex(direction);
    W<QComboBox>("comboNav1Speed")->setCurrentIndex(speed);
    W<QComboBox>("comboNav1MagVar")->setCurrentIndex(magVar);
    auto* spinDirection = W<QDoubleSpinBox>("spinNav1Direction");
    auto* spinSpeed = W<QDoubleSpinBox>("spinNav1Speed");
    // Two decimals where a row needs them, to see the rounding of the tenths.
    spinDirection->setDecimals(2);
    spinSpeed->setDecimals(2);
    // The decimals have to be set first: a double spin box rounds a value to its current decimals,
    // and 200.05 would lose its last digit before the page could round it.
    spinDirection->setValue(degrees);
    spinSpeed->setValue(metresPerSecond);
    W<QDoubleSpinBox>("spinNav1MagVar")->setValue(variation);

    // Taken before the click, as NextHeader() counts from here.
    const std::size_t before = m_link->recorder.filtered().size();
    W<QPushButton>("pushNav1Send")->click();
    QVERIFY(!W<QPushButton>("pushNav1Send")->isChecked());
    const tTTFilteredHeader h = NextHeader(before);
    QCOMPARE(int(h.vesselHeading_ddeg), heading);
    QCOMPARE(int(h.vesselHeadingType), headingType);
    QCOMPARE(int(h.vesselCourse_ddeg), course);
    QCOMPARE(int(h.vesselSpeed_dmps), speedOut);
}

void tst_TabNavigation::periodicSendAndEditsThatSendNothing()
{
    // Index 1 is the speed over ground. Without a speed type the spin box value would not be sent
    // at all.
    W<QComboBox>("comboNav1Speed")->setCurrentIndex(1);
    W<QDoubleSpinBox>("spinNav1Speed")->setValue(7.7);
    W<QDoubleSpinBox>("spinNav1Direction")->setValue(45.0);
    // Leaves time for a send that an edit might wrongly cause to show up in the snapshots.
    QTest::qWait(500);
    const std::size_t before = m_link->recorder.filtered().size();
    QVERIFY(NextHeader(before).vesselSpeed_dmps != 77); // edits alone send nothing

    // 5 Hz is an interval of 200 ms. The rate alone starts nothing; the click below does.
    W<QDoubleSpinBox>("spinNav1SendHz")->setValue(5.0);
    QCOMPARE(m_tab->SendTimer(1)->interval(), 200);
    W<QPushButton>("pushNav1Send")->click();
    QTRY_COMPARE_WITH_TIMEOUT(int(m_link->recorder.filtered().back().Header().vesselSpeed_dmps), 77, 5000);

    // Every interval sends what the controls show now.
    W<QDoubleSpinBox>("spinNav1Speed")->setValue(8.8);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_link->recorder.filtered().back().Header().vesselSpeed_dmps), 88, 5000);

    // Without a client the timer runs on and sends nothing.
    m_tab->OnDisconnected();
    QVERIFY(!m_page->isEnabled());
    W<QDoubleSpinBox>("spinNav1Speed")->setValue(9.9);
    // Three intervals of 200 ms pass, so a send of 9.9 would have been attempted.
    QTest::qWait(600);
    QVERIFY(m_tab->SendTimer(1)->isActive());
    QCOMPARE(int(m_link->recorder.filtered().back().Header().vesselSpeed_dmps), 88);
    // No click is needed: the timer never stopped, so its next tick finds a client again and sends
    // the 9.9 entered meanwhile.
    m_tab->OnConnected(&m_link->client);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_link->recorder.filtered().back().Header().vesselSpeed_dmps), 99, 5000);
    W<QPushButton>("pushNav1Send")->click();
    QVERIFY(!m_tab->SendTimer(1)->isActive());
}

// Speeds are converted from m/s to knots: 6.2 * 3600 / 1852 is 12.05, shown as 12.1. A magnetic
// heading with a valid variation is made true and wrapped at 360: 350.0 + 15.5 gives 5.5°T. With
// variation type 0 the 15.5 is ignored and the heading stays magnetic, marked M. Type 0 for speed
// or direction reads as none, whatever its spin box holds.
void tst_TabNavigation::readingInTheOperatorsUnits_data()
{
    QTest::addColumn<int>("speedType");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("directionType");
    QTest::addColumn<double>("direction");
    QTest::addColumn<int>("magVarType");
    QTest::addColumn<double>("magVar");
    QTest::addColumn<QString>("text");
    QTest::newRow("SOG and true heading") << 1 << 6.2 << 3 << 45.0 << 0 << 0.0 << QString::fromUtf8("SOG 12.1 kn  HDG 45.0°T");
    QTest::newRow("STW and COG") << 2 << 1.0 << 1 << 359.9 << 0 << 0.0 << QString::fromUtf8("STW 1.9 kn  COG 359.9°T");
    QTest::newRow("magnetic made true") << 0 << 0.0 << 2 << 350.0 << 1 << 15.5
                                        << QString::fromUtf8("speed none  HDG 5.5°T");
    QTest::newRow("magnetic without variation") << 0 << 0.0 << 2 << 350.0 << 0 << 15.5
                                                << QString::fromUtf8("speed none  HDG 350.0°M");
    QTest::newRow("nothing") << 0 << 3.0 << 0 << 10.0 << 0 << 0.0 << "speed none  direction none";
}

void tst_TabNavigation::readingInTheOperatorsUnits()
{
    QFETCH(int, speedType);
    QFETCH(double, speed);
    QFETCH(int, directionType);
    QFETCH(double, direction);
    QFETCH(int, magVarType);
    QFETCH(double, magVar);
    QFETCH(QString, text);
    // Entered on the page in its own units (m/s, degrees): read beside them.
    W<QComboBox>("comboNav2Speed")->setCurrentIndex(speedType);
    W<QDoubleSpinBox>("spinNav2Speed")->setValue(speed);
    W<QComboBox>("comboNav2Direction")->setCurrentIndex(directionType);
    W<QDoubleSpinBox>("spinNav2Direction")->setValue(direction);
    W<QComboBox>("comboNav2MagVar")->setCurrentIndex(magVarType);
    W<QDoubleSpinBox>("spinNav2MagVar")->setValue(magVar);
    // The reading comes from the controls alone and follows them at once, so no send is needed
    // before the check.
    QCOMPARE(W<QLabel>("labelNav2Reading")->text(), text);
}

QTEST_MAIN(tst_TabNavigation)
#include "tst_tabnavigation.moc"
