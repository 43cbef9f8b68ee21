// gpsd's lines as the station takes them: each bad or absurd input of the
// sensors and of gpsd itself is a row, and none of them may come through as
// a value.
#include "ownship/GpsdJson.h"

#include <QtTest>

#include <cmath>

using namespace GpsdJson;

// Runs lines as gpsd sends them through Parse and checks what comes out: the kind of line, one
// named value, and the reason given when something is refused. Values_data holds one row per input
// and Values runs once for each, picking the value through Field. NaN stands for an absent value
// throughout, both in the table and in what Field returns. Static ship data and the watch command
// are checked in slots of their own. The enum is declared to Qt's meta-type system so that it can
// be a column of the table.
Q_DECLARE_METATYPE(GpsdJson::eKind)

namespace {

// The value a row checks, NaN when absent.
double Field(const tLine& line, const QString& name)
{
    // NaN is not equal even to itself, so callers must test for absence with std::isnan, not with
    // ==.
    auto v = [](const std::optional<double>& o) { return o ? *o : std::nan(""); };
    if (name == QLatin1String("lat"))
        return v(line.kind == eKind::Ais ? line.ais.lat_deg : line.fix.lat_deg);
    if (name == QLatin1String("lon"))
        return v(line.kind == eKind::Ais ? line.ais.lon_deg : line.fix.lon_deg);
    if (name == QLatin1String("cog"))
        return v(line.kind == eKind::Ais ? line.ais.cog_deg : line.fix.cog_deg);
    if (name == QLatin1String("sog"))
        return v(line.kind == eKind::Ais ? line.ais.sog_kn : line.fix.sog_kn);
    // Outside AIS the heading sits in the attitude part and not in the fix, as ATT lines carry it
    // and TPV lines fill the fix.
    if (name == QLatin1String("heading"))
        return v(line.kind == eKind::Ais ? line.ais.heading_deg : line.attitude.heading_deg);
    if (name == QLatin1String("rot"))
        return v(line.ais.rot_degpm);
    // An unknown name looks just like an absent value, so a new field needs its branch above
    // before a row that expects NaN proves anything.
    return std::nan("");
}

} // namespace

class tst_GpsdJson : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the two by name: the slot ending in _data runs first and fills the table for
    // the other.
    void Values_data();
    void Values();
    void AisStaticData();
    void WatchAsksForUnscaledJson();
};

void tst_GpsdJson::Values_data()
{
    // Each row streams its cells in this order and with these types, and Values fetches them by
    // these names. A number for "expected" has to be a double, hence -90.0 and not -90.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<GpsdJson::eKind>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected"); // NaN: the value must be absent
    QTest::addColumn<QString>("problem"); // a part of the reason given; empty: none

    const double none = std::nan("");
    // Own ship's fix (TPV): speed in m/s.
    QTest::newRow("TPV position") << QByteArray(R"({"class":"TPV","mode":3,"lat":57.62,"lon":11.7,"track":45.6,"speed":6.328})")
                                  << eKind::Fix << "lat" << 57.62 << "";
    // 6.328 m/s * 3600 / 1852 is about 12.3 knots.
    QTest::newRow("TPV speed in knots") << QByteArray(R"({"class":"TPV","lat":57.62,"lon":11.7,"speed":6.328})")
                                        << eKind::Fix << "sog" << 6.328 * 3600 / 1852 << "";
    QTest::newRow("TPV lat 90.000001") << QByteArray(R"({"class":"TPV","lat":90.000001,"lon":11.7,"track":10})")
                                       << eKind::Fix << "lat" << none << "out of range";
    // A position is taken whole or not at all: the longitude is good here but goes with the bad
    // latitude. The next row is the reverse case.
    QTest::newRow("TPV lat 91 keeps no lon") << QByteArray(R"({"class":"TPV","lat":91,"lon":11.7})") << eKind::Fix
                                             << "lon" << none << "out of range";
    QTest::newRow("TPV lon 181") << QByteArray(R"({"class":"TPV","lat":57.6,"lon":181})") << eKind::Fix << "lat" << none
                                 << "out of range";
    // The limits themselves are valid, for latitude and longitude alike.
    QTest::newRow("TPV lat -90 is the pole") << QByteArray(R"({"class":"TPV","lat":-90,"lon":-180})") << eKind::Fix
                                             << "lat" << -90.0 << "";
    // Directions run from 0 up to but not including 360. The next row shows 359.9 taken, and
    // without any position in the line.
    QTest::newRow("TPV track 360") << QByteArray(R"({"class":"TPV","lat":57.6,"lon":11.7,"track":360})") << eKind::Fix
                                   << "cog" << none << "track";
    QTest::newRow("TPV track 359.9") << QByteArray(R"({"class":"TPV","track":359.9})") << eKind::Fix << "cog" << 359.9
                                     << "";
    // 52.626 m/s is about 102.3 knots, which is refused with a reason.
    QTest::newRow("TPV speed 102.3 kn") << QByteArray(R"({"class":"TPV","speed":52.626})") << eKind::Fix << "sog" << none
                                        << "speed";
    QTest::newRow("TPV negative speed") << QByteArray(R"({"class":"TPV","speed":-1})") << eKind::Fix << "sog" << none
                                        << "speed";
    // A value of the wrong JSON type counts as absent: no speed, but no problem reported either.
    QTest::newRow("TPV speed as text") << QByteArray(R"({"class":"TPV","speed":"fast"})") << eKind::Fix << "sog" << none
                                       << "";
    // Heading (ATT).
    QTest::newRow("ATT heading") << QByteArray(R"({"class":"ATT","device":"udp://127.0.0.1:1","heading":123.400})")
                                 << eKind::Attitude << "heading" << 123.4 << "";
    QTest::newRow("ATT heading 511") << QByteArray(R"({"class":"ATT","heading":511})") << eKind::Attitude << "heading"
                                     << none << "heading";
    QTest::newRow("ATT heading 360") << QByteArray(R"({"class":"ATT","heading":360.0})") << eKind::Attitude << "heading"
                                     << none << "heading";
    // gpsd 3.22 writes such ATT lines now and then.
    QTest::newRow("ATT not JSON") << QByteArray(R"({"class":"ATT","device":"udp://127.0.0.1:1","heading":,"mag_st":"N"})")
                                  << eKind::Bad << "heading" << none << "";
    // With no text to look for, a Bad row still requires that some reason is given.
    QTest::newRow("cut off") << QByteArray(R"({"class":"TPV","lat":57.6,"lo)") << eKind::Bad << "lat" << none << "";
    QTest::newRow("array") << QByteArray(R"([1,2,3])") << eKind::Bad << "lat" << none << "not an object";
    QTest::newRow("binary") << QByteArray("\x01\x02\xff\xfe", 4) << eKind::Bad << "lat" << none << "";
    QTest::newRow("other class") << QByteArray(R"({"class":"SKY","satellites":[]})") << eKind::Ignored << "lat" << none
                                 << "";
    // AIS, unscaled: 1/600000 degree, 1/10 knot, 1/10 degree.
    QTest::newRow("AIS position") << QByteArray(R"({"class":"AIS","type":1,"mmsi":257000001,"scaled":false,"lat":34572000,"lon":7020000,"speed":123,"course":2345,"heading":234,"turn":0,"status":0})")
                                  << eKind::Ais << "lat" << 57.62 << "";
    // 1023 means no speed, while 1022 in the next row is still a real value, 102.2 knots.
    QTest::newRow("AIS speed 1023") << QByteArray(R"({"class":"AIS","type":1,"mmsi":257000001,"lat":34572000,"lon":7020000,"speed":1023,"course":2345,"heading":234})")
                                    << eKind::Ais << "sog" << none << "speed not available";
    QTest::newRow("AIS speed 1022") << QByteArray(R"({"class":"AIS","type":1,"mmsi":257000001,"speed":1022})")
                                    << eKind::Ais << "sog" << 102.2 << "";
    QTest::newRow("AIS heading 511") << QByteArray(R"({"class":"AIS","type":3,"mmsi":257000001,"heading":511})")
                                     << eKind::Ais << "heading" << none << "heading not available";
    // 360 and 511 both leave the heading absent, but for different reasons: 511 is the "not
    // available" mark, 360 is an error.
    QTest::newRow("AIS heading 360") << QByteArray(R"({"class":"AIS","type":2,"mmsi":257000001,"heading":360})")
                                     << eKind::Ais << "heading" << none << "out of range";
    QTest::newRow("AIS course 3600") << QByteArray(R"({"class":"AIS","type":18,"mmsi":257000001,"course":3600})")
                                     << eKind::Ais << "cog" << none << "course not available";
    // 54600000 / 600000 is 91 and 108600000 / 600000 is 181, the pair that marks a missing
    // position. Latitude 95 in the next row is merely out of range.
    QTest::newRow("AIS position 181/91") << QByteArray(R"({"class":"AIS","type":18,"mmsi":257000001,"lat":54600000,"lon":108600000})")
                                         << eKind::Ais << "lat" << none << "position not available";
    QTest::newRow("AIS lat 95") << QByteArray(R"({"class":"AIS","type":1,"mmsi":257000001,"lat":57000000,"lon":7020000})")
                                << eKind::Ais << "lat" << none << "out of range";
    // Unlike speed, course and heading, a turn that is not available is dropped without a reason.
    QTest::newRow("AIS turn not available") << QByteArray(R"({"class":"AIS","type":1,"mmsi":257000001,"turn":-128})")
                                            << eKind::Ais << "rot" << none << "";
    // The coded turn is divided by 4.733 and squared: 47 gives about 98.6 degrees a minute.
    QTest::newRow("AIS turn right") << QByteArray(R"({"class":"AIS","type":1,"mmsi":257000001,"turn":47})")
                                    << eKind::Ais << "rot" << (47 / 4.733) * (47 / 4.733) << "";
    // Without an MMSI the whole line is Bad, even though its position is good; an MMSI of 0 counts
    // the same.
    QTest::newRow("AIS without MMSI") << QByteArray(R"({"class":"AIS","type":1,"lat":34572000,"lon":7020000})")
                                      << eKind::Bad << "lat" << none << "MMSI";
    QTest::newRow("AIS MMSI 0") << QByteArray(R"({"class":"AIS","type":1,"mmsi":0})") << eKind::Bad << "lat" << none
                                << "MMSI";
    QTest::newRow("AIS type 8") << QByteArray(R"({"class":"AIS","type":8,"mmsi":257000001})") << eKind::Ignored << "lat"
                                << none << "";
}

void tst_GpsdJson::Values()
{
    QFETCH(QByteArray, line);
    QFETCH(GpsdJson::eKind, kind);
    QFETCH(QString, field);
    QFETCH(double, expected);
    QFETCH(QString, problem);

    const tLine parsed = Parse(line);
    // Compared as ints so that a failure prints both numbers.
    QCOMPARE(int(parsed.kind), int(kind));
    const double value = Field(parsed, field);
    // NaN needs its own branch. In the other one an absent value fails by itself, since no
    // comparison with NaN is true.
    if (std::isnan(expected))
        QVERIFY2(std::isnan(value), qPrintable(QStringLiteral("%1 taken as %2").arg(field).arg(value)));
    else
        QVERIFY2(std::fabs(value - expected) < 1e-9, qPrintable(QStringLiteral("%1 = %2").arg(field).arg(value)));
    // A row without a problem text demands silence, unless the line is Bad. Otherwise the reason
    // must be non-empty and contain the text; the non-empty check matters for Bad rows, as every
    // string contains the empty one.
    if (problem.isEmpty() && kind != eKind::Bad)
        QVERIFY2(parsed.problem.isEmpty(), qPrintable(parsed.problem));
    else
        QVERIFY2(parsed.problem.contains(problem) && !parsed.problem.isEmpty(), qPrintable(parsed.problem));
}

void tst_GpsdJson::AisStaticData()
{
    // The trailing @ signs are padding and must not reach the name.
    const tLine five = Parse(R"({"class":"AIS","type":5,"mmsi":257000002,"callsign":"LA1234","shipname":"NORDIC STAR@@@","shiptype":70,"to_bow":100,"to_stern":20,"to_port":8,"to_starboard":10})");
    QCOMPARE(int(five.kind), int(eKind::Ais));
    QCOMPARE(five.ais.shipClass, 'A');
    QCOMPARE(five.ais.name, QStringLiteral("NORDIC STAR"));
    QCOMPARE(five.ais.callSign, QStringLiteral("LA1234"));
    QCOMPARE(*five.ais.shipType, 70);
    QCOMPARE(*five.ais.toBow_m + *five.ais.toStern_m, 120);
    QVERIFY(!five.ais.lat_deg);

    // The class follows from the message type: 5 gives A, 24 and 18 give B.
    const tLine b = Parse(R"({"class":"AIS","type":24,"mmsi":257000003,"partno":0,"shipname":"SEA BREEZE"})");
    QCOMPARE(b.ais.shipClass, 'B');
    QCOMPARE(b.ais.name, QStringLiteral("SEA BREEZE"));
    const tLine b18 = Parse(R"({"class":"AIS","type":18,"mmsi":257000003,"lat":34572000,"lon":7020000,"speed":50,"course":900,"heading":511})");
    QCOMPARE(b18.ais.shipClass, 'B');
    QCOMPARE(*b18.ais.sog_kn, 5.0);
    QCOMPARE(*b18.ais.cog_deg, 90.0);
}

void tst_GpsdJson::WatchAsksForUnscaledJson()
{
    const QByteArray watch = WatchCommand();
    QVERIFY(watch.startsWith("?WATCH="));
    QVERIFY(watch.contains("\"json\":true"));
    // Parse takes AIS numbers in raw units, such as 34572000 for 57.62 degrees, so scaled output
    // would be misread.
    QVERIFY(watch.contains("\"scaled\":false"));
    QVERIFY(watch.endsWith('\n'));
}

QTEST_GUILESS_MAIN(tst_GpsdJson)
#include "tst_gpsdjson.moc"
