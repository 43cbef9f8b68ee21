// Own ship from the sensors, with the Navigation page as the fallback: what
// is fresh, what is stale (older than 5 s), and what the JSON reply says.
#include "ownship/tOwnShipSource.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class tst_OwnShipSource : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and data row, so a fix left in the shared
    // instance can't leak into the next one. StateKeepsItsMembers needs it, because the static
    // WithOwnShip offers no way to pass in a source; the other tests build their own.
    void init() { tOwnShipSource::instance().Reset(); }
    void SensorValuesStaleAfterFiveSeconds();
    void FallsBackToNavigation_data();
    void FallsBackToNavigation();
    void JsonLeavesOutWhatIsUnknown();
    void StateKeepsItsMembers();
};

namespace {
// Sets position, course and speed together, so all four share the one time stamp given to
// SensorFix and go stale at the same moment.
GpsdJson::tFix Fix(double lat, double lon, double cog, double sog)
{
    GpsdJson::tFix fix;
    fix.lat_deg = lat;
    fix.lon_deg = lon;
    fix.cog_deg = cog;
    fix.sog_kn = sog;
    return fix;
}
} // namespace

// Fix and heading age separately, each from its own time stamp: the fix of 10000 ms is good up to
// and including 15000, the heading of 12000 ms up to 17000. The times are passed in, so nothing
// here has to wait.
void tst_OwnShipSource::SensorValuesStaleAfterFiveSeconds()
{
    tOwnShipSource source;
    source.SensorFix(Fix(57.6, 11.7, 45, 12), 10000);
    source.SensorHeading(50, 12000);

    tOwnShipView view = source.View(15000); // the fix exactly 5 s old: still fresh
    QCOMPARE(view.source, tOwnShipView::eSource::Gpsd);
    QVERIFY(!view.stale);
    QCOMPARE(*view.lat_deg, 57.6);
    QCOMPARE(*view.heading_deg, 50.0);
    QCOMPARE(*view.age_s, 5.0); // the oldest value shown

    view = source.View(15001); // the fix 1 ms too old, the heading not
    QCOMPARE(view.source, tOwnShipView::eSource::Gpsd);
    QVERIFY(!view.lat_deg);
    QVERIFY(!view.cog_deg);
    QCOMPARE(*view.heading_deg, 50.0);
    // 15001 - 12000 = 3001 ms. The expired fix no longer counts towards the age, otherwise this
    // would be 5.001.
    QCOMPARE(*view.age_s, 3.001);

    view = source.View(17001); // everything old: nothing shown as live
    QCOMPARE(view.source, tOwnShipView::eSource::None);
    // No source and stale together mean that the sensors once delivered and then fell silent. A
    // source that never had data reports None without stale, as the "nothing" row below shows.
    QVERIFY(view.stale);
    QVERIFY(!view.heading_deg && !view.lat_deg && !view.sog_kn && !view.age_s);

    // A heading alone is enough to make the sensors the source again and to clear stale; no new
    // fix is needed.
    source.SensorHeading(60, 20000); // the sensors back
    view = source.View(20000);
    QCOMPARE(view.source, tOwnShipView::eSource::Gpsd);
    QVERIFY(!view.stale);
}

void tst_OwnShipSource::FallsBackToNavigation_data()
{
    QTest::addColumn<bool>("sensors");   // the sensors gave a fix at 0 ms
    QTest::addColumn<bool>("navigation"); // the page sent speed and course at 0 ms
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("stale");
    // -1 stands for no speed expected, since a real speed is never negative here.
    QTest::addColumn<double>("sog");

    QTest::newRow("sensors fresh, page too") << true << true << qint64(5000) << "gpsd" << false << 12.0;
    // One millisecond past the limit the page takes over, but stale stays true to show that the
    // sensors were lost.
    QTest::newRow("sensors stale, page") << true << true << qint64(5001) << "navigation" << true << 7.0;
    QTest::newRow("sensors stale, no page") << true << false << qint64(5001) << "none" << true << -1.0;
    // The page's values are a minute old and still used: the 5 s limit applies to the sensors
    // only. Without earlier sensor data the fallback isn't stale.
    QTest::newRow("no sensors, page") << false << true << qint64(60000) << "navigation" << false << 7.0;
    QTest::newRow("nothing") << false << false << qint64(0) << "none" << false << -1.0;
}

void tst_OwnShipSource::FallsBackToNavigation()
{
    QFETCH(bool, sensors);
    QFETCH(bool, navigation);
    QFETCH(qint64, now);
    QFETCH(QString, source);
    QFETCH(bool, stale);
    QFETCH(double, sog);

    tOwnShipSource own;
    if (sensors)
        own.SensorFix(Fix(57.6, 11.7, 45, 12), 0);
    // The page's speed of 7 differs from the sensors' 12, so the speed in the view proves which
    // source it came from.
    if (navigation)
        own.SetNavigation(true, 7, true, 90, 0);
    const tOwnShipView view = own.View(now);
    QCOMPARE(tOwnShipView::SourceName(view.source), source);
    QCOMPARE(view.stale, stale);
    if (sog < 0)
        QVERIFY(!view.sog_kn);
    else
        QCOMPARE(*view.sog_kn, sog);
    // The page gives no position: a stale fix is never shown with its values.
    if (view.source != tOwnShipView::eSource::Gpsd)
        QVERIFY(!view.lat_deg);
}

void tst_OwnShipSource::JsonLeavesOutWhatIsUnknown()
{
    tOwnShipSource own;
    own.SensorHeading(123.4, 1000);
    const QJsonObject o = QJsonDocument::fromJson(own.View(1500).Json().toUtf8()).object();
    QCOMPARE(o.value("source").toString(), QStringLiteral("gpsd"));
    // The default of true makes a missing "stale" member fail here instead of passing as false.
    QCOMPARE(o.value("stale").toBool(true), false);
    QCOMPARE(o.value("heading_deg").toDouble(), 123.4);
    QCOMPARE(o.value("age_s").toDouble(), 0.5);
    for (const char* absent : {"lat", "lon", "cog_deg", "sog_kn"})
        QVERIFY2(!o.contains(QLatin1String(absent)), absent);
    // Checked on the raw text, because the parser above would accept a reply with spaces just as
    // well.
    QVERIFY(!own.View(1500).Json().contains(QLatin1Char(' ')));
}

void tst_OwnShipSource::StateKeepsItsMembers()
{
    tOwnShipSource::instance().SensorFix(Fix(57.6, 11.7, 45, 12), 100);
    const QString json = tOwnShipSource::WithOwnShip(QStringLiteral("{\"health\":\"OK\",\"range\":1852}"), 200);
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(o.value("health").toString(), QStringLiteral("OK"));
    QCOMPARE(o.value("range").toInt(), 1852);
    QCOMPARE(o.value("ownship").toObject().value("source").toString(), QStringLiteral("gpsd"));
    QCOMPARE(o.value("ownship").toObject().value("lat").toDouble(), 57.6);
    // QJsonObject sorts its keys, so the parsed object can't show the order. The raw text proves
    // that the old members stay first and unchanged and that "ownship" is appended after them.
    QVERIFY(json.startsWith(QLatin1String("{\"health\":\"OK\",\"range\":1852,\"ownship\":{")));
}

QTEST_GUILESS_MAIN(tst_OwnShipSource)
#include "tst_ownshipsource.moc"
