// A Signal K target's position: its latitude and longitude from own ship's
// position, the track's range and its true bearing, only while own ship's
// position is known.
#include "signalk/SignalKDocuments.h"

#include <QtTest>

#include <cmath>

class tst_SignalKDocuments : public QObject
{
    Q_OBJECT
private slots:
    void targetPosition_data();
    void targetPosition();
};

void tst_SignalKDocuments::targetPosition_data()
{
    QTest::addColumn<bool>("ownKnown");
    QTest::addColumn<uint>("trueBearing_ddeg");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    // 1,852 m: a minute of latitude; of longitude 1852 cos 57.62° m.
    QTest::newRow("north") << true << 0u << 57.62 + 1.0 / 60 << 11.70;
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
    t.bearing_ddeg = (trueBearing_ddeg + 900) % 3600; // relative: not where it is
    tOwnShipView own;
    if (ownKnown) {
        own.lat_deg = 57.62;
        own.lon_deg = 11.70;
    }
    const QJsonObject position = SignalKDocuments::target(t, own).value(QStringLiteral("position")).toObject();
    QCOMPARE(position.value(QStringLiteral("distance")).toDouble(), 1852.0);
    QCOMPARE(position.contains(QStringLiteral("latitude")), ownKnown);
    QCOMPARE(position.contains(QStringLiteral("longitude")), ownKnown);
    if (!ownKnown)
        return;
    QFETCH(double, lat);
    QFETCH(double, lon);
    QVERIFY(qAbs(position.value(QStringLiteral("latitude")).toDouble() - lat) < 1e-6);
    QVERIFY(qAbs(position.value(QStringLiteral("longitude")).toDouble() - lon) < 1e-6);
}

QTEST_GUILESS_MAIN(tst_SignalKDocuments)
#include "tst_signalkdocuments.moc"
