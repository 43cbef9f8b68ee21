// The AIS target table: bounded per MMSI, CPA/TCPA from the geometry,
// danger by the tracker's limits, lost and removed in time, association
// with radar tracks by distance, course and speed, and the JSON reply.
#include "ownship/tAisTargets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

namespace {

constexpr double kLat0 = 57.62;
constexpr double kLon0 = 11.70;
constexpr double kPi = 3.14159265358979323846;

// A position x metres east and y north of (kLat0, kLon0).
void Offset(double x, double y, double& lat, double& lon)
{
    // North is y over the metres in a degree. East is also divided by the cosine of the latitude,
    // about 0.54 here, because a degree of longitude is that much shorter; without it, eastward
    // distances would come out at about half.
    lat = kLat0 + y / tAisTargets::kMetresPerDegree;
    lon = kLon0 + x / (tAisTargets::kMetresPerDegree * std::cos(kLat0 * kPi / 180.0));
}

// Class A is sent as message type 1 and any other class as type 18. The heading is simply set to
// the course.
GpsdJson::tAisReport Position(uint32_t mmsi, double x, double y, double cog, double sog, char cls = 'A')
{
    GpsdJson::tAisReport r;
    r.mmsi = mmsi;
    r.type = cls == 'A' ? 1 : 18;
    r.shipClass = cls;
    double lat = 0, lon = 0;
    Offset(x, y, lat, lon);
    r.lat_deg = lat;
    r.lon_deg = lon;
    r.cog_deg = cog;
    r.sog_kn = sog;
    r.heading_deg = cog;
    return r;
}

// Own ship at (kLat0, kLon0), or where its motion has taken it `seconds` later.
tOwnShipView OwnShip(double cog = 0, double sog = 0, double seconds = 0)
{
    tOwnShipView own;
    own.source = tOwnShipView::eSource::Gpsd;
    // Knots become metres per second through 1852 / 3600: 10 kn is 5.144 m/s, or 51.4 m in ten
    // seconds. Courses run clockwise from north, so the sine gives the east part and the cosine
    // the north part.
    const double run = sog * 1852.0 / 3600.0 * seconds;
    double lat = 0, lon = 0;
    Offset(run * std::sin(cog * kPi / 180.0), run * std::cos(cog * kPi / 180.0), lat, lon);
    own.lat_deg = lat;
    own.lon_deg = lon;
    own.cog_deg = cog;
    own.sog_kn = sog;
    return own;
}

const tAisTargets::tAssociation kDefaults;

} // namespace

class tst_AisTargets : public QObject
{
    Q_OBJECT
private slots:
    void TableIsBoundedOldestGoesFirst();
    void CpaTcpaFromGeometry_data();
    void CpaTcpaFromGeometry();
    void DangerByTheLimits_data();
    void DangerByTheLimits();
    void LostThenRemoved();
    void Association_data();
    void Association();
    void StaticDataJoinsThePosition();
    void JsonReply();
};

void tst_AisTargets::TableIsBoundedOldestGoesFirst()
{
    tAisTargets table;
    // Time is passed in as milliseconds, so no test has to wait. Each vessel is heard one
    // millisecond after the one before, which makes the order of age certain.
    for (uint32_t i = 0; i < uint32_t(tAisTargets::kMaxTargets); ++i)
        table.Report(Position(200000000 + i, 100, 100, 0, 0), i);
    QCOMPARE(table.Count(), tAisTargets::kMaxTargets);
    QVERIFY(table.Find(200000000));
    // Heard again: no longer the oldest.
    table.Report(Position(200000000, 100, 100, 0, 0), 20000);
    // One more MMSI than the table holds: the one heard from longest ago goes.
    table.Report(Position(300000000, 100, 100, 0, 0), 20001);
    // The count stays at the bound, so the newcomer took a place and did not add one.
    QCOMPARE(table.Count(), tAisTargets::kMaxTargets);
    QVERIFY(table.Find(300000000));
    QVERIFY(table.Find(200000000));
    // Heard at time 1, this is the oldest once 200000000 has been heard again at 20000. Its
    // neighbour, heard at 2, must stay, so exactly one entry goes.
    QVERIFY(!table.Find(200000001));
    QVERIFY(table.Find(200000002));
}

void tst_AisTargets::CpaTcpaFromGeometry_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("cog");
    QTest::addColumn<double>("sog");
    QTest::addColumn<double>("ownCog");
    QTest::addColumn<double>("ownSog");
    QTest::addColumn<double>("cpa");
    QTest::addColumn<double>("tcpa");
    QTest::addColumn<double>("bearing");

    // The expected times are distance over closing speed. Passing abeam is 2000 m at 5.144 m/s,
    // 388.8 s; head on closes at 20 kn, 10.29 m/s, so 3000 m take 291.6 s. In company the relative
    // speed is zero and there is nothing to divide by, hence the fixed TCPA of 0.
    const double kn = 1852.0 / 3600.0;
    // Passing 300 m east of a still own ship, 2000 m to go.
    QTest::newRow("passing abeam") << 300.0 << 2000.0 << 180.0 << 10.0 << 0.0 << 0.0 << 300.0 << 2000.0 / (10 * kn)
                                   << std::atan2(300.0, 2000.0) * 180 / kPi;
    // Head on: own ship north at 10 kn, the other south at 10 kn.
    QTest::newRow("head on") << 0.0 << 3000.0 << 180.0 << 10.0 << 0.0 << 10.0 << 0.0 << 3000.0 / (20 * kn) << 0.0;
    // Same course and speed: never closer, TCPA 0.
    QTest::newRow("in company") << -500.0 << 0.0 << 90.0 << 12.0 << 90.0 << 12.0 << 500.0 << 0.0 << 270.0;
    // Opening: the closest point is behind (negative TCPA).
    QTest::newRow("opening") << 500.0 << 1000.0 << 0.0 << 10.0 << 0.0 << 0.0 << 500.0 << -1000.0 / (10 * kn)
                             << std::atan2(500.0, 1000.0) * 180 / kPi;
}

void tst_AisTargets::CpaTcpaFromGeometry()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, cog);
    QFETCH(double, sog);
    QFETCH(double, ownCog);
    QFETCH(double, ownSog);
    QFETCH(double, cpa);
    QFETCH(double, tcpa);
    QFETCH(double, bearing);

    tAisTargets table;
    table.Report(Position(257000001, x, y, cog, sog), 1000);
    table.Update(OwnShip(ownCog, ownSog), 0, 0, {}, kDefaults, 1000);
    // Range, bearing, CPA and TCPA are optional values worked out by Update(), so they may be read
    // only after it has run with an own-ship position.
    const tAisTarget t = *table.Find(257000001);
    QVERIFY2(std::fabs(*t.range_m - std::hypot(x, y)) < 0.5, qPrintable(QString::number(*t.range_m)));
    // atan2 gives -180 to 180, and the table's bearings run from 0 to 360, so the expected value
    // is brought round first.
    QVERIFY2(std::fabs(*t.bearing_deg - std::fmod(bearing + 360, 360)) < 0.05, qPrintable(QString::number(*t.bearing_deg)));
    QVERIFY2(std::fabs(*t.cpa_m - cpa) < 0.5, qPrintable(QString::number(*t.cpa_m)));
    QVERIFY2(std::fabs(*t.tcpa_s - tcpa) < 0.5, qPrintable(QString::number(*t.tcpa_s)));

    // Ten seconds on, without a new report: dead-reckoned, TCPA ten seconds less.
    table.Update(OwnShip(ownCog, ownSog, 10), 0, 0, {}, kDefaults, 11000);
    // Own ship has been moved ten seconds along its course, and the table has to move the target
    // by the same time from its report at 1000. Both hold course and speed, so the CPA stays and a
    // TCPA of 388.8 s becomes 378.8 s.
    const tAisTarget later = *table.Find(257000001);
    QVERIFY(std::fabs(*later.cpa_m - cpa) < 0.5);
    // In company the TCPA stays 0 and does not count down.
    if (tcpa != 0)
        QVERIFY2(std::fabs(*later.tcpa_s - (tcpa - 10)) < 0.5, qPrintable(QString::number(*later.tcpa_s)));
}

void tst_AisTargets::DangerByTheLimits_data()
{
    QTest::addColumn<double>("cpaLimit");
    QTest::addColumn<double>("tcpaLimit");
    QTest::addColumn<bool>("dangerous");
    // CPA 300 m, TCPA 388.8 s.
    const double tcpa = 2000.0 / (10 * 1852.0 / 3600.0);
    // Danger needs both the CPA and the TCPA within their limits; the rows below break one at a
    // time.
    QTest::newRow("inside both") << 500.0 << 600.0 << true;
    // 300.5 and 299.5 lie on either side of the true CPA of 300 m.
    QTest::newRow("CPA just inside") << 300.5 << 600.0 << true;
    QTest::newRow("CPA just beyond") << 299.5 << 600.0 << false;
    // Rounded up the limit is 389 s, just above the TCPA of 388.8 s; rounded down in the next row
    // it is 388 s, just below it.
    QTest::newRow("TCPA at the limit") << 500.0 << std::ceil(tcpa) << true;
    QTest::newRow("TCPA a second beyond") << 500.0 << std::floor(tcpa) << false;
    // Limits of zero mark nothing as dangerous.
    QTest::newRow("no limits yet") << 0.0 << 0.0 << false;
}

void tst_AisTargets::DangerByTheLimits()
{
    QFETCH(double, cpaLimit);
    QFETCH(double, tcpaLimit);
    QFETCH(bool, dangerous);
    tAisTargets table;
    table.Report(Position(257000001, 300, 2000, 180, 10), 0);
    table.Update(OwnShip(), cpaLimit, tcpaLimit, {}, kDefaults, 0);
    QCOMPARE(table.Find(257000001)->dangerous, dangerous);
}

void tst_AisTargets::LostThenRemoved()
{
    tAisTargets table;
    table.Report(Position(257000001, 300, 2000, 180, 10, 'A'), 0);
    table.Report(Position(338000001, 300, 2000, 180, 10, 'B'), 0);
    // A target exactly at its age limit is still held; one millisecond more makes it lost. Removal
    // below follows the same rule.
    table.Update(OwnShip(), 500, 600, {}, kDefaults, tAisTargets::kLostAfterClassA_ms);
    QVERIFY(!table.Find(257000001)->lost);
    table.Update(OwnShip(), 500, 600, {}, kDefaults, tAisTargets::kLostAfterClassA_ms + 1);
    QVERIFY(table.Find(257000001)->lost);
    // A lost target is never dangerous: its CPA would be a guess.
    QVERIFY(!table.Find(257000001)->dangerous);
    QVERIFY(!table.Find(338000001)->lost); // class B reports far less often
    table.Update(OwnShip(), 500, 600, {}, kDefaults, tAisTargets::kLostAfterClassB_ms + 1);
    QVERIFY(table.Find(338000001)->lost);
    table.Update(OwnShip(), 500, 600, {}, kDefaults, tAisTargets::kRemoveAfter_ms);
    // Lost targets stay in the table until their removal time has passed.
    QCOMPARE(table.Count(), 2);
    table.Update(OwnShip(), 500, 600, {}, kDefaults, tAisTargets::kRemoveAfter_ms + 1);
    QCOMPARE(table.Count(), 0);
    // A new report brings a lost target back.
    table.Report(Position(257000001, 300, 2000, 180, 10), 400000);
    table.Update(OwnShip(), 500, 600, {}, kDefaults, 400000);
    // The table was empty by now, so the report enters the vessel anew and with an age of zero.
    QVERIFY(!table.Find(257000001)->lost);
}

void tst_AisTargets::Association_data()
{
    QTest::addColumn<double>("dx");     // the track's place from the AIS target's, metres east
    QTest::addColumn<double>("dCourse"); // its course less the AIS course
    QTest::addColumn<double>("dSpeed");  // its speed less the AIS speed, knots
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("associated");
    QTest::newRow("same") << 0.0 << 0.0 << 0.0 << true << true;
    // Each limit (100 m, 10 degrees, 2 kn) just inside and just beyond.
    QTest::newRow("99.95 m apart") << 99.95 << 0.0 << 0.0 << true << true;
    // The 0.05 on each side of a limit leaves room for rounding when metres are turned into
    // degrees and back.
    QTest::newRow("100.05 m apart") << 100.05 << 0.0 << 0.0 << true << false;
    QTest::newRow("course 9.95 degrees off") << 0.0 << 9.95 << 0.0 << true << true;
    QTest::newRow("course 10.05 degrees off") << 0.0 << 10.05 << 0.0 << true << false;
    QTest::newRow("course across north") << 0.0 << -9.95 << 0.0 << true << true;
    QTest::newRow("speed 1.95 kn off") << 0.0 << 0.0 << 1.95 << true << true;
    QTest::newRow("speed 2.05 kn off") << 0.0 << 0.0 << 2.05 << true << false;
    // The track matches perfectly, so only the switch can keep it apart.
    QTest::newRow("turned off") << 0.0 << 0.0 << 0.0 << false << false;
}

void tst_AisTargets::Association()
{
    QFETCH(double, dx);
    QFETCH(double, dCourse);
    QFETCH(double, dSpeed);
    QFETCH(bool, on);
    QFETCH(bool, associated);
    tAisTargets table;
    // Course 5 degrees: "across north" puts the track at 355.
    table.Report(Position(257000001, 1000, 1000, 5, 12), 0);
    // Track positions are metres from own ship, which sits at the reference point. The track at
    // 1000 + dx, 1000 is therefore dx metres east of the AIS target.
    tTrackPoint track;
    track.id = 7;
    track.east_m = 1000 + dx;
    track.north_m = 1000;
    // Adding 360 before fmod keeps the course from going negative: 5 - 9.95 becomes 355.05. A
    // plain subtraction would then see 350.05 degrees between the two, where the way across north
    // is 9.95.
    track.cog_deg = std::fmod(5 + dCourse + 360, 360);
    track.sog_kn = 12 + dSpeed;
    // Only the switch is set here; the distance, course and speed limits keep their defaults.
    tAisTargets::tAssociation association;
    association.on = on;
    table.Update(OwnShip(), 0, 0, {track}, association, 0);
    const tAisTarget t = *table.Find(257000001);
    QCOMPARE(t.trackId.has_value(), associated);
    if (associated)
        QCOMPARE(*t.trackId, 7);
}

void tst_AisTargets::StaticDataJoinsThePosition()
{
    tAisTargets table;
    // Static data comes first and has no position. The position report that follows carries no
    // name, and must add to the entry without clearing what is there.
    GpsdJson::tAisReport five;
    five.mmsi = 257000001;
    five.type = 5;
    five.name = QStringLiteral("NORDIC TRADER");
    five.callSign = QStringLiteral("LA1234");
    five.toBow_m = 110;
    five.toStern_m = 30;
    table.Report(five, 0);
    table.Report(Position(257000001, 0, 1000, 0, 0), 1000);
    const tAisTarget t = *table.Find(257000001);
    QCOMPARE(t.name, QStringLiteral("NORDIC TRADER"));
    QCOMPARE(t.Label(), QStringLiteral("NORDIC TRADER"));
    // The length is the sum of the distances from the antenna to bow and stern, 110 + 30.
    QCOMPARE(*t.length_m, 140);
    QVERIFY(t.lat_deg);
    QCOMPARE(table.Find(257000001)->callSign, QStringLiteral("LA1234"));
    // Without a name the label falls back to the MMSI.
    tAisTarget unnamed;
    unnamed.mmsi = 257000009;
    QCOMPARE(unnamed.Label(), QStringLiteral("MMSI 257000009"));
}

void tst_AisTargets::JsonReply()
{
    tAisTargets table;
    table.Report(Position(257000001, 300, 2000, 180, 10), 0);
    // This vessel has static data only, so the reply must cope with an entry that has no position.
    // The quotes in its name check the escaping.
    GpsdJson::tAisReport named;
    named.mmsi = 338000002;
    named.type = 24;
    named.shipClass = 'B';
    named.name = QStringLiteral("SEA \"BREEZE\"");
    table.Report(named, 500);
    table.Update(OwnShip(), 500, 600, {}, kDefaults, 2000);
    const QString json = table.Json(2000);
    // The reply has to stay on one line.
    QVERIFY(!json.contains(QLatin1Char('\n')));
    const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(root.value("count").toInt(), 2);
    const QJsonArray targets = root.value("targets").toArray();
    // The test relies on the order of the array: 257000001 comes before 338000002.
    const QJsonObject a = targets.at(0).toObject();
    QCOMPARE(a.value("mmsi").toInt(), 257000001);
    QCOMPARE(a.value("class").toString(), QStringLiteral("A"));
    QVERIFY(std::fabs(a.value("cpa_m").toDouble() - 300) < 0.5);
    QCOMPARE(a.value("dangerous").toBool(), true);
    // Reported at 0 and asked for at 2000 ms, which the reply gives in seconds.
    QCOMPARE(a.value("age_s").toDouble(), 2.0);
    // isNull() is false for a key that is absent, so track_id must be present with a null value.
    // Position and CPA, by contrast, are left out when unknown, as the last check shows.
    QVERIFY(a.value("track_id").isNull());
    for (const char* key : {"lat", "lon", "cog_deg", "sog_kn", "heading_deg", "range_m", "bearing_deg", "tcpa_s"})
        QVERIFY2(a.contains(QLatin1String(key)), key);
    const QJsonObject b = targets.at(1).toObject();
    QCOMPARE(b.value("name").toString(), QStringLiteral("SEA \"BREEZE\""));
    QCOMPARE(b.value("class").toString(), QStringLiteral("B"));
    QVERIFY(!b.contains("lat") && !b.contains("cpa_m"));
}

// The table needs no widgets, so this runs without a GUI application and needs no display.
QTEST_GUILESS_MAIN(tst_AisTargets)
#include "tst_aistargets.moc"
