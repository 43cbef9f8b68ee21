// The Tracking page of the main window against the simulated tracker: the
// zone rows' sliders reach the radar through their spin boxes, and the
// filtered-targets switch shows what the radar has.
#include "tracking/tTabTracking.h"
#include "ui_GUIDemo.h"
#include "TabTestSupport.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

using namespace Vesmar::RadarSDK;

class tst_TrackingPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void filteredTargetsSwitchShowsTheRadars();
    void zoneSliderReachesTheRadar_data();
    void zoneSliderReachesTheRadar();

private:
    QStringList trackerRequests() { return m_station->log().take().filter(QStringLiteral("TT.")); }
    template <typename T> T* W(const QString& name) const { return m_station->window()->findChild<T*>(name); }
    ConnectedStation* m_station = nullptr;
};

void tst_TrackingPage::initTestCase()
{
    m_station = new ConnectedStation("radar serial=SIMR-0001 model=V4 warmup=0 mode=transmit\n"
                                     "discovery delay=0.05\n");
    // Another station turned the filtered output on.
    tTargetTrackingClient other;
    QCOMPARE(other.Connect("SIMR-0001", 0), EOK);
    QVERIFY(other.SetFilteredTargetsEnable(true));
    other.Disconnect();
    m_station->log().take();
    QVERIFY(m_station->connect());
    QTRY_COMPARE_WITH_TIMEOUT(W<QLineEdit>(QStringLiteral("editFilteredTargets"))->text(), QStringLiteral("1"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!W<QLineEdit>(QStringLiteral("editTZRangeEnd_2"))->text().isEmpty(), 30000);
}

void tst_TrackingPage::cleanupTestCase()
{
    m_station->shoot(m_station->form()->tabTracking, QStringLiteral("tracking-page"));
    delete m_station;
}

void tst_TrackingPage::filteredTargetsSwitchShowsTheRadars()
{
    QVERIFY(W<QCheckBox>(QStringLiteral("checkFilteredTargets"))->isChecked());
    QTest::qWait(300);
    QCOMPARE(trackerRequests(), QStringList());
}

void tst_TrackingPage::zoneSliderReachesTheRadar_data()
{
    QTest::addColumn<QString>("base"); // the row's pair: "spin" or "slider" + base
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("zone");
    QTest::newRow("range start, zone 1") << "TZRangeStart_1" << 400 << 0;
    QTest::newRow("range end, zone 2") << "TZRangeEnd_2" << 2500 << 1;
    QTest::newRow("bearing, zone 1") << "TZBearing_1" << 90 << 0;
    QTest::newRow("width, zone 2") << "TZWidth_2" << 45 << 1;
}

void tst_TrackingPage::zoneSliderReachesTheRadar()
{
    QFETCH(QString, base);
    QFETCH(int, position);
    QFETCH(int, zone);
    auto* slider = W<QSlider>(QStringLiteral("slider") + base);
    auto* spin = W<QAbstractSpinBox>(QStringLiteral("spin") + base);
    QVERIFY(slider && spin);
    trackerRequests();
    slider->setSliderDown(true);
    slider->setSliderPosition(position);
    slider->setSliderDown(false);
    // The spin box shows the slider's value (degrees on a 0..360 slider,
    // metres one to one), and "auto Send" sent the zone once.
    QCOMPARE(spin->property("value").toDouble(), double(position));
    const QStringList sent = trackerRequests();
    QCOMPARE(sent.size(), 1);
    QVERIFY2(sent.first().startsWith(QStringLiteral("TT.SetTrackingZone(%1,").arg(zone)), qPrintable(sent.first()));
    // The tracker has it.
    const QString field = base.contains(QLatin1String("Bearing")) || base.contains(QLatin1String("Width"))
                              ? QString::number(position * 10)
                              : QString::number(position);
    QTRY_COMPARE_WITH_TIMEOUT(W<QLineEdit>(QStringLiteral("edit") + base)->text(), field, 30000);
}

QTEST_MAIN(tst_TrackingPage)
#include "tst_trackingpage.moc"
