// The tracking set-up page against the simulated tracker: every request is
// checked by the report the tracker answers with.
#include "fieldwidgets/SilentSetters.h"
#include "tracking/tTabTracking.h"
#include "TrackerLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using namespace Vesmar::RadarSDK;

namespace {

// Lets the data tables name a zone field by text. Bearing and width come back in tenths of a
// degree, ranges in metres. An unknown name gives all ones, which matches none of the expected
// values in the table. The comparison of the untouched fields calls this for both sides, though,
// so a misspelt name there would equal itself: keep those names in step with this list.
uint32_t ZoneField(const tTTrackingZone& z, const QString& field)
{
    if (field == QLatin1String("autoAcquire")) return z.autoAcquire;
    if (field == QLatin1String("alarmsEnabled")) return z.alarmsEnabled;
    if (field == QLatin1String("alarmTypes")) return z.alarmTypes;
    if (field == QLatin1String("bearingType")) return z.bearingType;
    if (field == QLatin1String("rangeStart")) return z.rangeStart_m;
    if (field == QLatin1String("rangeEnd")) return z.rangeEnd_m;
    if (field == QLatin1String("bearing")) return z.bearing_ddeg;
    if (field == QLatin1String("width")) return z.width_ddeg;
    return 0xFFFFFFFFu;
}

// Acts on a control as the operator would: "click", "value <v>" or "choose <i>".
void Act(QWidget* w, const QString& action)
{
    // The first word is the verb and everything after the first space its argument: "value 45.5"
    // gives "value" and "45.5", while "click" has an empty argument.
    const QString verb = action.section(QLatin1Char(' '), 0, 0);
    const QString arg = action.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("click")) {
        // The cast to the common base class serves check boxes and push buttons alike.
        qobject_cast<QAbstractButton*>(w)->click();
    } else if (verb == QLatin1String("value")) {
        // Integer boxes are tried first and take a whole number; everything else is treated as a
        // double box, which keeps the fraction of "45.5".
        if (auto* s = qobject_cast<QSpinBox*>(w))
            s->setValue(arg.toInt());
        else
            qobject_cast<QDoubleSpinBox*>(w)->setValue(arg.toDouble());
    } else {
        auto* combo = qobject_cast<QComboBox*>(w);
        combo->setCurrentIndex(arg.toInt());
        // Qt emits activated() only when a user picks an entry, not on setCurrentIndex(), so the
        // choice is completed by hand.
        emit combo->activated(arg.toInt());
    }
}

} // namespace

// Requests travel from a control through the tab and the client to the simulated tracker, and are
// judged by the reports its recorder collects. The other direction is driven by hand: the tests
// pass reports to the tab's Update methods, since the link registers the recorder and not the tab
// as observer. The tracker keeps its settings for the whole run, so each test takes counts and
// values before it acts and compares with those. Widget names end in _1 for zone 0 and _2 for zone
// 1.
class tst_TabTracking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void pageWidgets_data();
    void pageWidgets();
    void indexedSlotsReachTheirZone_data();
    void indexedSlotsReachTheirZone();
    void autoSend_data();
    void autoSend();
    void reportsMoveTheControlsOnlyAfterConnectionOrUpdate();
    void installAndMiscellaneous_data();
    void installAndMiscellaneous();
    void featuresLimitTheInputRanges();

private:
    // Null when the name belongs to a widget of another type; installAndMiscellaneous() uses this
    // to find out whether a control is a combo box.
    template <typename T> T* W(const QString& name) const { return m_page->findChild<T*>(name); }
    // Waits for the tracker's next zones report after `before` of them.
    bool WaitZones(std::size_t before) const
    {
        // Waiting keeps the event loop running. The result is returned for the caller to verify,
        // because a QVERIFY in here would only leave this helper and let the test go on. `before`
        // must be read before the action, or a quick answer would be counted in and the wait would
        // run to its end.
        if (QTest::qWaitFor([&] { return m_link->recorder.zones().size() > before; }, 60000))
            return true;
        qWarning("gave up waiting for the tracker's zones report number %zu", before + 1);
        return false;
    }

    std::unique_ptr<tTrackerFixture> m_tracker;
    std::unique_ptr<tTabOnPage<tTabTracking>> m_onPage;
    tTrackerLink* m_link = nullptr;
    QWidget* m_page = nullptr;
    tTabTracking* m_tab = nullptr;
};

void tst_TabTracking::initTestCase()
{
    m_tracker = std::make_unique<tTrackerFixture>(
        "TT-TAB", QByteArray("radar serial=TT-TAB model=V4 mode=transmit warmup=0 rpm=60 range=6000\n"
                         "ownship heading=0 speed=0\n"));
    m_link = m_tracker->link.get();
    QCOMPARE(m_link->result, EOK);
    // init() takes the last report of both kinds, so each must have arrived once before the first
    // test.
    QTRY_VERIFY(!m_link->recorder.zones().empty() && !m_link->recorder.alarmSetups().empty());
}

void tst_TabTracking::init()
{
    m_onPage = std::make_unique<tTabOnPage<tTabTracking>>(nullptr);
    m_page = m_onPage->page.get();
    m_tab = m_onPage->tab.get();
    // Connecting makes the first report of each kind move the controls. The two calls below use
    // that up for zones and alarm set-up, so further reports of these kinds change only the
    // read-only fields.
    m_tab->OnConnected(&m_link->client);
    // The controls start from what the tracker holds.
    m_tab->UpdateTrackingZones(m_link->recorder.zones().back());
    m_tab->UpdateAlarmSetup(m_link->recorder.alarmSetups().back());
}

void tst_TabTracking::cleanup()
{
    m_onPage.reset();
}

void tst_TabTracking::cleanupTestCase()
{
    m_tracker.reset();
}

// Each row reads one property through Qt's property system. The type in the QVariant must match
// the property's: int for a QSpinBox maximum, double for that of a QDoubleSpinBox.
void tst_TabTracking::pageWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("auto Send") << "_checkAutoSend" << "text" << QVariant("auto Send");
    QTest::newRow("auto Send checked") << "_checkAutoSend" << "checked" << QVariant(true);
    QTest::newRow("Update tip") << "pushUpdateManual" << "toolTip"
                                << QVariant("Update manual control settings from radar settings");
    QTest::newRow("danger send tip") << "pushDZSend" << "toolTip"
                                     << QVariant("Send alarm-setup to radar. Automatic if 'auto Send' is enabled");
    QTest::newRow("distance max") << "spinDZDistance" << "maximum" << QVariant(100000);
    QTest::newRow("distance suffix") << "spinDZDistance" << "suffix" << QVariant(" m");
    // The slider spans its spin box: the pair always shows one value.
    QTest::newRow("distance slider") << "sliderDZDistance" << "maximum" << QVariant(100000);
    QTest::newRow("time suffix") << "spinDZTime" << "suffix" << QVariant(" secs");
    QTest::newRow("zone 1 title") << "groupTrackingZone_2" << "title" << QVariant("Zone 1");
    QTest::newRow("zone send tip") << "pushTZSend_2" << "toolTip"
                                   << QVariant("Send zone-setup to radar. Automatic if 'auto Send' is enabled");
    QTest::newRow("zone range max") << "spinTZRangeEnd_2" << "maximum" << QVariant(100000);
    QTest::newRow("zone bearing step") << "spinTZBearing_1" << "singleStep" << QVariant(0.1);
    QTest::newRow("zone width suffix") << "spinTZWidth_1" << "suffix" << QVariant(" deg");
    QTest::newRow("zone read-only disabled") << "editTZWidth_1" << "enabled" << QVariant(false);
    QTest::newRow("min range step") << "spinInstallMinRange" << "singleStep" << QVariant(1000.0);
    QTest::newRow("min range max") << "spinInstallMinRange" << "maximum" << QVariant(200000.0);
    QTest::newRow("input range tip") << "labelInstallMaxRange" << "toolTip" << QVariant("Minimum Input/Spoke Range");
    QTest::newRow("keyboard tracking off") << "spinTZRangeStart_1" << "keyboardTracking" << QVariant(false);
    QTest::newRow("zones caption") << "labelZonesEnabled" << "text" << QVariant("Zones Enabled");
}

void tst_TabTracking::pageWidgets()
{
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QObject* w = m_page->findChild<QObject*>(name);
    // Stops with the widget's name in the message before a null pointer is used.
    QVERIFY2(w, qPrintable(name));
    // A property name the widget doesn't have yields an invalid QVariant and so fails here.
    QCOMPARE(w->property(qPrintable(property)), value);
    QCOMPARE(m_tab->Zones().RowCount(), 2);
    QCOMPARE(W<QComboBox>("comboTZAlarmTypes_1")->itemText(2), QStringLiteral("Both"));
    QCOMPARE(W<QComboBox>("comboInstallAdjustments")->itemText(1), QStringLiteral("Antenna Offset"));
}

void tst_TabTracking::indexedSlotsReachTheirZone_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("zone");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");

    // A click toggles the box, so an expected 1 needs a tracker in which the setting is still off;
    // no other row changes it.
    QTest::newRow("auto acquire, zone 0") << "checkTZAutoAcquire_1" << "click" << 0 << "autoAcquire" << 1;
    QTest::newRow("alarms, zone 1") << "checkTZAlarmsEnable_2" << "click" << 1 << "alarmsEnabled" << 1;
    QTest::newRow("alarm types, zone 0") << "comboTZAlarmTypes_1" << "choose 2" << 0 << "alarmTypes" << 2;
    QTest::newRow("range start, zone 1") << "spinTZRangeStart_2" << "value 1600" << 1 << "rangeStart" << 1600;
    QTest::newRow("range end, zone 0") << "spinTZRangeEnd_1" << "value 1400" << 0 << "rangeEnd" << 1400;
    QTest::newRow("bearing type, zone 1") << "comboTZBearingTypes_2" << "choose 1" << 1 << "bearingType" << 1;
    // Angles are entered in degrees and reported in tenths: 45.5 is expected as 455.
    QTest::newRow("bearing, zone 0") << "spinTZBearing_1" << "value 45.5" << 0 << "bearing" << 455;
    QTest::newRow("width, zone 1") << "spinTZWidth_2" << "value 12.5" << 1 << "width" << 125;
}

void tst_TabTracking::indexedSlotsReachTheirZone()
{
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(int, zone);
    QFETCH(QString, field);
    QFETCH(int, value);

    const std::size_t before = m_link->recorder.zones().size();
    // The last report before the action is the reference for all the fields that must not change.
    // It includes what earlier rows have set.
    const tTrackerRecorder::tZones was = m_link->recorder.zones().back();
    // No Send button is pressed: a new page has 'auto Send' checked, so the edit itself sends the
    // zone.
    Act(W<QWidget>(control), action);
    QVERIFY(WaitZones(before));
    const tTrackerRecorder::tZones now = m_link->recorder.zones().back();
    QCOMPARE(ZoneField(now[zone], field), uint32_t(value));
    // With two zones, 1 - zone is the other one. A slot bound to the wrong index would show up
    // here.
    QVERIFY2(RecordEquals(now[1 - zone], was[1 - zone]), "the other zone is untouched");
    // Every other field of the zone is sent as the row shows it, unchanged.
    for (const char* other : {"autoAcquire", "alarmsEnabled", "alarmTypes", "bearingType", "rangeStart", "rangeEnd",
                              "bearing", "width"})
        if (field != QLatin1String(other))
            QCOMPARE(ZoneField(now[zone], QString::fromLatin1(other)), ZoneField(was[zone], QString::fromLatin1(other)));
}

void tst_TabTracking::autoSend_data()
{
    QTest::addColumn<bool>("autoSend");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// The same two edits are made with 'auto Send' on and off. On, each edit must bring a report by
// itself; off, reports may come only after the Send buttons.
void tst_TabTracking::autoSend()
{
    QFETCH(bool, autoSend);
    W<QCheckBox>("_checkAutoSend")->setChecked(autoSend);
    // Each row needs values of its own. The tracker still holds the first row's 137 and 1234 and
    // init() loads them into the controls, and a spin box set to the value it already has emits no
    // change.
    const int width = autoSend ? 137 : 175;
    const int distance = autoSend ? 1234 : 2345;
    const std::size_t zonesBefore = m_link->recorder.zones().size();
    const std::size_t setupsBefore = m_link->recorder.alarmSetups().size();

    // The box works in degrees and the tracker in tenths, so 137 is entered as 13.7.
    W<QDoubleSpinBox>("spinTZWidth_2")->setValue(width / 10.0);
    W<QSpinBox>("spinDZDistance")->setValue(distance);
    if (autoSend) {
        QVERIFY(WaitZones(zonesBefore));
        QTRY_VERIFY(m_link->recorder.alarmSetups().size() > setupsBefore);
    } else {
        // A report that should not come can only be given time to appear; half a second must pass
        // without one.
        QTest::qWait(500);
        QCOMPARE(m_link->recorder.zones().size(), zonesBefore);
        QCOMPARE(m_link->recorder.alarmSetups().size(), setupsBefore);
        // Send delivers what the controls show.
        W<QPushButton>("pushTZSend_2")->click();
        W<QPushButton>("pushDZSend")->click();
        QVERIFY(WaitZones(zonesBefore));
        QTRY_VERIFY(m_link->recorder.alarmSetups().size() >= setupsBefore + 2); // distance, then time
    }
    QCOMPARE(uint32_t(m_link->recorder.zones().back()[1].width_ddeg), uint32_t(width));
    // The zones report says nothing about the alarm set-up, which comes in reports of its own, so
    // this comparison is retried.
    QTRY_COMPARE(m_link->recorder.alarmSetups().back().dangerDistance_m, uint32_t(distance));
    // The time was not edited: sending the distance must not change it.
    QCOMPARE(m_link->recorder.alarmSetups().back().dangerTime_s, uint32_t(W<QSpinBox>("spinDZTime")->value()));
}

void tst_TabTracking::reportsMoveTheControlsOnlyAfterConnectionOrUpdate()
{
    // A fresh connection: the first report of each kind moves the controls,
    // silently, and every report refreshes the read-only fields.
    m_tab->OnConnected(&m_link->client);
    // These counts show later that moving the controls by a report sent nothing back to the
    // tracker.
    const std::size_t setupsBefore = m_link->recorder.alarmSetups().size();
    const std::size_t zonesBefore = m_link->recorder.zones().size();
    // The bearing is the 455, in tenths of a degree; alarm types are 2 and the bearing type is 1.
    tTTrackingZone zone{1, 0, 2, 1, 300, 900, 455, 200};
    m_tab->UpdateAlarmSetup({700, 120});
    // The list holds one zone although the page has two rows, so only the widgets ending in _1 are
    // checked.
    m_tab->UpdateTrackingZones({zone});
    m_tab->UpdateInstall({1, 2505, 90000});
    m_tab->UpdateTrackingZonesEnabled(1);
    QCOMPARE(W<QSpinBox>("spinDZDistance")->value(), 700);
    QCOMPARE(W<QSlider>("sliderDZDistance")->value(), 700);
    // The read-only field shows the raw tenths, 455, the spin box degrees, 45.5, and the slider
    // whole degrees, 45.
    QCOMPARE(W<QLineEdit>("editTZBearing_1")->text(), QStringLiteral("455"));
    QCOMPARE(W<QDoubleSpinBox>("spinTZBearing_1")->value(), 45.5);
    QCOMPARE(W<QSlider>("sliderTZBearing_1")->value(), 45);
    QCOMPARE(W<QLineEdit>("editTZBearingTypes_1")->text(), QStringLiteral("EBearingNorth"));
    QCOMPARE(W<QComboBox>("comboTZAlarmTypes_1")->currentIndex(), 2);
    QVERIFY(W<QCheckBox>("checkTZAutoAcquire_1")->isChecked());
    // Unlike the bearing, this read-only field is converted: 2505 decimetres are shown as 250.5
    // metres.
    QCOMPARE(W<QLineEdit>("editInstallMinRange")->text(), QStringLiteral("250.5"));
    QCOMPARE(W<QDoubleSpinBox>("spinInstallMinRange")->value(), 250.5);
    QCOMPARE(W<QComboBox>("comboInstallAdjustments")->currentIndex(), 1);
    QVERIFY(W<QCheckBox>("checkZonesEnabled")->isChecked());
    QTest::qWait(300);
    QCOMPARE(m_link->recorder.alarmSetups().size(), setupsBefore);
    QCOMPARE(m_link->recorder.zones().size(), zonesBefore);

    // Later reports: displays only.
    tTTrackingZone later = zone;
    // Only the bearing differs from the first report, so 900 beside an unmoved 45.5 shows that the
    // display and the control have parted.
    later.bearing_ddeg = 900;
    m_tab->UpdateAlarmSetup({800, 130});
    m_tab->UpdateTrackingZones({later});
    m_tab->UpdateInstall({0, 1000, 90000});
    m_tab->UpdateTrackingZonesEnabled(0);
    QCOMPARE(W<QLineEdit>("editDZDistance")->text(), QStringLiteral("800"));
    QCOMPARE(W<QSpinBox>("spinDZDistance")->value(), 700);
    QCOMPARE(W<QLineEdit>("editTZBearing_1")->text(), QStringLiteral("900"));
    QCOMPARE(W<QDoubleSpinBox>("spinTZBearing_1")->value(), 45.5);
    QCOMPARE(W<QLineEdit>("editInstallAdjustments")->text(), QStringLiteral("0"));
    QCOMPARE(W<QComboBox>("comboInstallAdjustments")->currentIndex(), 1);
    QCOMPARE(W<QLineEdit>("editZonesEnabled")->text(), QStringLiteral("0"));
    QVERIFY(W<QCheckBox>("checkZonesEnabled")->isChecked());

    // Update asks the tracker for everything and lets the answers move the controls.
    const std::size_t installsBefore = m_link->recorder.installs().size();
    // The spy has to exist before the click, as it counts only signals emitted after its creation.
    QSignalSpy refresh(m_tab, &tTabTracking::RefreshRequested);
    W<QPushButton>("pushUpdateManual")->click();
    QCOMPARE(refresh.count(), 1); // the main window forwards even unchanged reports then
    // A new install report proves that the request reached the tracker; the tab gets its reports
    // by hand in the next lines.
    QTRY_VERIFY(m_link->recorder.installs().size() > installsBefore);
    m_tab->UpdateAlarmSetup({800, 130});
    m_tab->UpdateTrackingZones({later});
    // The same values that left the controls alone before now move them: Update allows one more
    // report of each kind to do so.
    QCOMPARE(W<QSpinBox>("spinDZDistance")->value(), 800);
    QCOMPARE(W<QDoubleSpinBox>("spinTZBearing_1")->value(), 90.0);
}

void tst_TabTracking::installAndMiscellaneous_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("value");

    // Input ranges are entered in metres and reported in decimetres: 250.5 becomes 2505 and 9000.4
    // becomes 90004.
    QTest::newRow("min input range in decimetres") << "spinInstallMinRange" << "value 250.5" << "min" << 2505;
    QTest::newRow("max input range") << "spinInstallMaxRange" << "value 9000.4" << "max" << 90004;
    QTest::newRow("antenna offset") << "comboInstallAdjustments" << "choose 1" << "adjustments" << 1;
    QTest::newRow("no adjustments") << "comboInstallAdjustments" << "choose 0" << "adjustments" << 0;
    // The click toggles a box that is unchecked on a new page, since init() passes on no report
    // about it.
    QTest::newRow("zones enabled") << "checkZonesEnabled" << "click" << "zonesEnabled" << 1;
    QTest::newRow("filtered targets") << "checkFilteredTargets" << "click" << "filteredEnabled" << 1;
}

void tst_TabTracking::installAndMiscellaneous()
{
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(QString, report);
    QFETCH(int, value);

    // Start the combo from the other choice, so that choosing sends.
    if (auto* combo = W<QComboBox>(control))
        SetComboIndexSilently(combo, 1 - value);
    // Looks up the newest report of the row's kind at each call, so that QTRY_COMPARE sees reports
    // that arrive while it waits. Any name not tested for means the adjustments. At least one
    // report of the kind must be there, as back() needs an element.
    auto latest = [&]() -> int {
        if (report == QLatin1String("zonesEnabled"))
            return m_link->recorder.zonesEnabled().back() ? 1 : 0;
        if (report == QLatin1String("filteredEnabled"))
            return m_link->recorder.filteredEnabled().back() ? 1 : 0;
        const tTTStateInstall i = m_link->recorder.installs().back();
        return report == QLatin1String("min") ? int(i.minInputRange_dm)
               : report == QLatin1String("max") ? int(i.maxInputRange_dm)
                                                : int(i.targetAdjustments);
    };
    Act(W<QWidget>(control), action);
    QTRY_COMPARE(latest(), value);
}

void tst_TabTracking::featuresLimitTheInputRanges()
{
    // The feature states are read through an image client, so the test opens a second connection
    // to the same radar beside the tracking client.
    tImageClient image;
    QCOMPARE(image.Connect("TT-TAB", 0), EOK);
    const tFeatureManager& features = image.GetFeatureManager();
    // The features are not yet known when Connect() returns; the wait ends once the maximum input
    // range is reported active.
    QTRY_COMPARE(features.GetFeature(EFeatureTTMaxInputRange).state, uint32_t(EFeatureActive));
    auto* minRange = W<QDoubleSpinBox>("spinInstallMinRange");
    auto* maxRange = W<QDoubleSpinBox>("spinInstallMaxRange");

    // Without a client a feature report changes nothing.
    m_tab->OnDisconnected();
    m_tab->UpdateFeature(&features, EFeatureTTMaxInputRange);
    QCOMPARE(maxRange->maximum(), 200000.0);

    m_tab->OnConnected(&m_link->client);
    const std::size_t installsBefore = m_link->recorder.installs().size();
    // 150000 lies within the form's 200000 but above the radar's limit, so the feature report has
    // to clamp it. The signals are blocked so that entering it sends nothing, which would spoil
    // the count of install reports.
    maxRange->blockSignals(true);
    maxRange->setValue(150000.0);
    maxRange->blockSignals(false);
    m_tab->UpdateFeature(&features, EFeatureTTMaxInputRange);
    m_tab->UpdateFeature(&features, EFeatureTTMinInputRange);
    // A feature that has nothing to do with input ranges must leave both limits as the two calls
    // before set them.
    m_tab->UpdateFeature(&features, EFeatureGuardZones);
    // Metres, the radar's 48 NM for the maximum and one NM for the minimum.
    QCOMPARE(maxRange->maximum(), 88896.0);
    QCOMPARE(minRange->maximum(), 1852.0);
    QVERIFY(maxRange->isEnabled());
    // Lowering a spin box's maximum pulls its value down with it, from 150000 to the new limit.
    QCOMPARE(maxRange->value(), 88896.0);
    QTest::qWait(300);
    QCOMPARE(m_link->recorder.installs().size(), installsBefore); // the clamp sent nothing
    // Comes last because `features` is a reference into this client.
    image.Disconnect();
}

QTEST_MAIN(tst_TabTracking)
#include "tst_tabtracking.moc"
