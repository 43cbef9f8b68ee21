// A Signal K target's position: its latitude and longitude from own ship's
// position, the track's range and its true bearing, only while own ship's
// position is known. Own ship as a Signal K vessel, in SI units, with only
// what is known; the features a client looks for before it looks for a radar.
#include "signalk/SignalKDocuments.h"

#include <QJsonArray>
#include <QtTest>

#include <cmath>

// Checks the JSON that SignalKDocuments builds from a radar target, from own ship's view and from
// a switch for the radar features, with no server involved. The data-driven slots fill the inputs
// by hand and leave own ship's fields unset in one row. They compare numbers and also the presence
// of keys, since a missing key is how these documents say that something is unknown. The slots
// share no state, so their order does not matter.
class tst_SignalKDocuments : public QObject
{
    Q_OBJECT
private slots:
    void targetPosition_data();
    void targetPosition();
    void selfVessel_data();
    void selfVessel();
    void features();
};

void tst_SignalKDocuments::targetPosition_data()
{
    QTest::addColumn<bool>("ownKnown");
    QTest::addColumn<uint>("trueBearing_ddeg");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    // 1,852 m: a minute of latitude; of longitude 1852 cos 57.62° m.
    QTest::newRow("north") << true << 0u << 57.62 + 1.0 / 60 << 11.70;
    // At this latitude a mile west spans 1/60 / 0.5355 = 0.03112° of longitude, so 11.70 becomes
    // 11.66888 while the latitude stays at 57.62.
    QTest::newRow("west") << true << 2700u << 57.62 << 11.70 - 1.0 / 60 / std::cos(57.62 * M_PI / 180.0);
    QTest::newRow("own position unknown") << false << 0u << 0.0 << 0.0;
}

void tst_SignalKDocuments::targetPosition()
{
    QFETCH(bool, ownKnown);
    QFETCH(uint, trueBearing_ddeg);
    Vesmar::RadarSDK::tTarget t{};
    t.valid = 1;
    t.serverID = 4;
    t.range_m = 1852;
    t.trueBearing_ddeg = trueBearing_ddeg;
    // For the west row this gives (2700 + 900) % 3600 = 0, dead ahead, so a position worked out
    // from this field lands far outside the tolerance.
    t.bearing_ddeg = (trueBearing_ddeg + 900) % 3600; // relative: not where it is
    tOwnShipView own;
    if (ownKnown) {
        own.lat_deg = 57.62;
        own.lon_deg = 11.70;
    }
    const QJsonObject position = SignalKDocuments::target(t, own).value(QStringLiteral("position")).toObject();
    // Range does not depend on own ship's position, so the distance is expected in every row.
    QCOMPARE(position.value(QStringLiteral("distance")).toDouble(), 1852.0);
    QCOMPARE(position.contains(QStringLiteral("latitude")), ownKnown);
    QCOMPARE(position.contains(QStringLiteral("longitude")), ownKnown);
    // The zeros in the unknown row are placeholders and must not be compared.
    if (!ownKnown)
        return;
    QFETCH(double, lat);
    QFETCH(double, lon);
    // A millionth of a degree is about 0.11 m of latitude, tight enough to hold the result to 1852
    // m a minute.
    QVERIFY(qAbs(position.value(QStringLiteral("latitude")).toDouble() - lat) < 1e-6);
    QVERIFY(qAbs(position.value(QStringLiteral("longitude")).toDouble() - lon) < 1e-6);
}

void tst_SignalKDocuments::selfVessel_data()
{
    QTest::addColumn<bool>("known");
    QTest::newRow("all known") << true;
    QTest::newRow("nothing known") << false;
}

void tst_SignalKDocuments::selfVessel()
{
    QFETCH(bool, known);
    tOwnShipView own;
    if (known) {
        own.source = tOwnShipView::eSource::Gpsd;
        own.lat_deg = 57.62;
        own.lon_deg = 11.70;
        own.heading_deg = 90.0;
        own.cog_deg = 180.0;
        own.sog_kn = 10.0;
    }
    const QJsonObject vessel = SignalKDocuments::selfVessel(own);
    const QJsonObject navigation = vessel.value(QStringLiteral("navigation")).toObject();
    QCOMPARE(vessel.contains(QStringLiteral("navigation")), known);
    if (!known)
        return;
    // Each reading sits in an object under "value". A missing path gives an undefined value that
    // converts to 0, which no expected number equals, so absence fails as well.
    const auto value = [&](const char* path) { return navigation.value(QLatin1String(path)).toObject().value(QStringLiteral("value")); };
    QCOMPARE(value("position").toObject().value(QStringLiteral("latitude")).toDouble(), 57.62);
    QCOMPARE(value("position").toObject().value(QStringLiteral("longitude")).toDouble(), 11.70);
    QVERIFY(qAbs(value("headingTrue").toDouble() - M_PI / 2) < 1e-9);
    QVERIFY(qAbs(value("courseOverGroundTrue").toDouble() - M_PI) < 1e-9);
    // 10 kn x 1852 m / 3600 s = 5.1444 m/s.
    QVERIFY(qAbs(value("speedOverGround").toDouble() - 5.1444) < 1e-4);
    QCOMPARE(navigation.value(QStringLiteral("headingTrue")).toObject().value(QStringLiteral("$source")).toString(),
             QStringLiteral("radarstation.gpsd"));
}

void tst_SignalKDocuments::features()
{
    const QJsonArray on = SignalKDocuments::features(true).value(QStringLiteral("apis")).toArray();
    QVERIFY(on.contains(QStringLiteral("radar")));
    QVERIFY(on.contains(QStringLiteral("notifications")));
    QVERIFY(SignalKDocuments::features(false).value(QStringLiteral("apis")).toArray().isEmpty());
    // An empty array passes too: only the key and its type are required.
    QVERIFY(SignalKDocuments::features(true).value(QStringLiteral("plugins")).isArray());
}

QTEST_GUILESS_MAIN(tst_SignalKDocuments)
#include "tst_signalkdocuments.moc"
