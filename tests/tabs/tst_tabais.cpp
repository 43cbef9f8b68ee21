// The AIS page: the table's texts and units, dangerous rows marked, the
// refresh that keeps the operator's selection, the details of the selected
// target, activation of the symbols by selection and selection by a click on
// a picture, and the association switch, with a real watch over a real
// table.
#include "alarms/tAlarmRecord.h"
#include "ownship/tAisTargets.h"
#include "ownship/tAisWatch.h"
#include "ownship/tOwnShipSource.h"
#include "tabs/tQAisModel.h"
#include "tabs/tTabAis.h"

#include <QRVClient/tTargetTrackingRecords.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QWidget>
#include <QtTest>

#include <cmath>

namespace {

constexpr double kLat0 = 57.62;
constexpr double kLon0 = 11.70;
constexpr double kPi = 3.14159265358979323846;

// A position report of a ship `east_m` and `north_m` from own ship.
GpsdJson::tAisReport Position(uint32_t mmsi, double east_m, double north_m, double cog, double sog)
{
    GpsdJson::tAisReport r;
    r.mmsi = mmsi;
    r.type = 1;
    r.lat_deg = kLat0 + north_m / tAisTargets::kMetresPerDegree;
    r.lon_deg = kLon0 + east_m / (tAisTargets::kMetresPerDegree * std::cos(kLat0 * kPi / 180.0));
    r.cog_deg = cog;
    r.sog_kn = sog;
    r.heading_deg = cog;
    r.rot_degpm = -12.5;
    r.navStatus = 0;
    return r;
}

GpsdJson::tAisReport Static(uint32_t mmsi)
{
    GpsdJson::tAisReport r;
    r.mmsi = mmsi;
    r.type = 5;
    r.name = QStringLiteral("NORDIC TRADER");
    r.callSign = QStringLiteral("SKAG7");
    r.shipType = 70;
    r.toBow_m = 100;
    r.toStern_m = 20;
    r.toPort_m = 8;
    r.toStarboard_m = 10;
    return r;
}

struct tPage
{
    qint64 now = 1000000;
    tAisTargets table;
    tOwnShipSource own;
    tAisWatch watch{table, own, tAlarmRecord::instance(), [this] { return now; }};
    QWidget widget;
    tTabAis tab{nullptr, &widget, table, &watch, [this] { return now; }};

    tPage()
    {
        Fix();
        watch.SetLimits(500, 600);
    }
    // Own ship at kLat0, kLon0, standing still, as of now.
    void Fix()
    {
        GpsdJson::tFix fix;
        fix.lat_deg = kLat0;
        fix.lon_deg = kLon0;
        fix.cog_deg = 0;
        fix.sog_kn = 0;
        own.SensorFix(fix, now);
    }
    QTableView* View() { return widget.findChild<QTableView*>(QStringLiteral("aisTable")); }
    QString Detail(const char* name)
    {
        return widget.findChild<QLabel*>(QLatin1String("aisDetail") + QLatin1String(name))->text();
    }
    // The MMSI shown in the view's row `row` (the view sorts).
    uint32_t MmsiAtViewRow(int row)
    {
        return uint32_t(tab.Proxy()->index(row, 0).data(tQAisModel::kMmsiRole).toLongLong());
    }
    void Select(uint32_t mmsi)
    {
        const int row = tab.Model()->RowOf(mmsi);
        View()->selectRow(tab.Proxy()->mapFromSource(tab.Model()->index(row, 0)).row());
    }
};

} // namespace

class tst_TabAis : public QObject
{
    Q_OBJECT
private slots:
    void init() { tAlarmRecord::instance().ClearAll(); }
    void columnTexts_data();
    void columnTexts();
    void refreshKeepsTheSelectionAndDetails();
    void selectionActivatesAndPictureClickSelects();
    void associationSwitch();
};

void tst_TabAis::columnTexts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // 2,000 m east, 1,000 m north, heading south-west at 12 kn towards own
    // ship standing still; heard 3.9 s ago.
    QTest::newRow("MMSI") << int(tQAisModel::EMmsi) << "257000101";
    QTest::newRow("name") << int(tQAisModel::EName) << "NORDIC TRADER";
    QTest::newRow("range, NM to a hundredth") << int(tQAisModel::ERange) << "1.19";
    QTest::newRow("bearing, a tenth") << int(tQAisModel::EBearing) << "63.4";
    QTest::newRow("COG") << int(tQAisModel::ECog) << "243.4";
    QTest::newRow("SOG, knots") << int(tQAisModel::ESog) << "12.0";
    QTest::newRow("CPA, NM") << int(tQAisModel::ECpa) << "0.00";
    QTest::newRow("TCPA, mm:ss") << int(tQAisModel::ETcpa) << "5:58";
    QTest::newRow("age, whole seconds") << int(tQAisModel::EAge) << "3";
}

void tst_TabAis::columnTexts()
{
    QFETCH(int, column);
    tPage page;
    const double cog = std::atan2(-2000.0, -1000.0) * 180.0 / kPi + 360.0; // straight at own ship
    page.watch.Report(Position(257000101, 2000, 1000, cog, 12));
    page.watch.Report(Static(257000101));
    page.now += 3900;
    // Range and TCPA as the position carried on by course and speed puts it:
    // the table is worked out 3.9 s after the report.
    page.watch.Update();
    QCOMPARE(page.tab.Model()->rowCount(), 1);
    const QModelIndex index = page.tab.Model()->index(0, column);
    QTEST(index.data().toString(), "text");
    // The whole row is marked dangerous (CPA 0 within 500 m, TCPA within
    // 10 minutes).
    QCOMPARE(index.data(Qt::BackgroundRole).value<QColor>(), QColor(255, 190, 190));
}

void tst_TabAis::refreshKeepsTheSelectionAndDetails()
{
    tPage page;
    page.watch.Report(Position(257000200, 3000, 0, 90, 5));
    page.watch.Report(Position(257000101, 1000, 0, 180, 5));
    page.watch.Report(Static(257000101));
    page.watch.Report(Position(257000300, 0, 5000, 0, 0));
    page.watch.Update();
    QCOMPARE(page.View()->model()->rowCount(), 3);
    // Sorted by range, nearest first.
    QCOMPARE(page.MmsiAtViewRow(0), 257000101u);
    page.Select(257000200);
    QCOMPARE(page.tab.Selected(), 257000200u);
    QCOMPARE(page.Detail("Mmsi"), QStringLiteral("257000200"));

    // One gone, two new, one nearer than the selected: the selection stays
    // on its target, wherever its row went.
    page.now += 400000; // all but the newly heard are removed
    page.Fix();
    page.watch.Report(Position(257000200, 2500, 0, 90, 5));
    page.watch.Report(Position(257000050, 200, 0, 0, 0));
    page.watch.Report(Position(257000999, 9000, 0, 0, 0));
    page.watch.Update();
    QCOMPARE(page.View()->model()->rowCount(), 3);
    QCOMPARE(page.tab.Selected(), 257000200u);
    const QModelIndexList selected = page.View()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(uint32_t(selected.first().data(tQAisModel::kMmsiRole).toLongLong()), 257000200u);
    QCOMPARE(page.Detail("Mmsi"), QStringLiteral("257000200"));

    // The details of a target with everything known.
    page.watch.Report(Static(257000050));
    page.watch.Update();
    page.Select(257000050);
    QCOMPARE(page.Detail("Name"), QStringLiteral("NORDIC TRADER"));
    QCOMPARE(page.Detail("CallSign"), QStringLiteral("SKAG7"));
    QCOMPARE(page.Detail("Class"), QStringLiteral("A"));
    QCOMPARE(page.Detail("ShipType"), QStringLiteral("Cargo (70)"));
    QCOMPARE(page.Detail("Size"), QStringLiteral("120 x 18 m"));
    QCOMPARE(page.Detail("NavStatus"), QStringLiteral("Under way using engine"));
    QCOMPARE(page.Detail("Heading"), QString::fromUtf8("0.0°T"));
    QCOMPARE(page.Detail("Rot"), QString::fromUtf8("-12.5°/min"));
    QCOMPARE(page.Detail("Lat"), QString::fromUtf8("57°37.200'N"));
    QCOMPARE(page.Detail("Lon"), QString::fromUtf8("011°42.202'E"));
    QCOMPARE(page.Detail("Track"), QStringLiteral("none"));
    QVERIFY(page.tab.DetailsText().contains(QStringLiteral("Call sign: SKAG7\n")));
    // For a person to look at: STATION_SHOTS_DIR keeps a picture of the page.
    const QString shots = qEnvironmentVariable("STATION_SHOTS_DIR");
    if (!shots.isEmpty()) {
        page.widget.resize(1150, 420);
        page.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.widget));
        page.widget.grab().save(QDir(shots).filePath(QStringLiteral("ais-page.png")));
    }

    // The selected target gone: nothing shown.
    page.now += 400000;
    page.watch.Update();
    QCOMPARE(page.View()->model()->rowCount(), 0);
    QCOMPARE(page.tab.Selected(), 0u);
    QCOMPARE(page.Detail("Mmsi"), QString());
}

void tst_TabAis::selectionActivatesAndPictureClickSelects()
{
    tPage page;
    page.watch.Report(Position(257000101, 1000, 0, 180, 5));
    page.watch.Report(Position(257000200, 2000, 0, 180, 5));
    page.watch.Update();
    qRegisterMetaType<uint32_t>("uint32_t");
    QSignalSpy activation(&page.tab, &tTabAis::ActivationChanged);
    using tCall = QPair<uint, bool>;
    auto calls = [&activation] {
        QList<tCall> out;
        for (const QList<QVariant>& call : activation)
            out << tCall(call.at(0).toUInt(), call.at(1).toBool());
        activation.clear();
        return out;
    };
    page.Select(257000101);
    QCOMPARE(calls(), (QList<tCall>{{257000101u, true}}));
    // Another row: the first back to sleep.
    page.Select(257000200);
    QCOMPARE(calls(), (QList<tCall>{{257000101u, false}, {257000200u, true}}));
    // A refresh activates nothing again.
    page.watch.Update();
    QCOMPARE(calls(), QList<tCall>());

    // A click on a picture that activated 257000101: its row is selected,
    // the other pictures follow the click.
    page.tab.ShowTarget(257000101, true);
    QCOMPARE(page.tab.Selected(), 257000101u);
    QCOMPARE(page.Detail("Mmsi"), QStringLiteral("257000101"));
    QCOMPARE(calls(), (QList<tCall>{{257000200u, false}, {257000101u, true}}));
    // A second click put it to sleep: still selected, asleep.
    page.tab.ShowTarget(257000101, false);
    QCOMPARE(page.tab.Selected(), 257000101u);
    QCOMPARE(calls(), (QList<tCall>{{257000101u, false}}));
    // Selecting another row leaves the sleeping one alone.
    page.Select(257000200);
    QCOMPARE(calls(), (QList<tCall>{{257000200u, true}}));
    // A target the table does not have selects nothing.
    page.tab.ShowTarget(123456789, true);
    QCOMPARE(page.tab.Selected(), 257000200u);
    QCOMPARE(calls(), QList<tCall>());
}

void tst_TabAis::associationSwitch()
{
    tPage page;
    QCheckBox* box = page.widget.findChild<QCheckBox*>(QStringLiteral("aisAssociate"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Associate with radar tracks"));
    QVERIFY(box->isChecked()); // the watch's setting: on

    // A radar track 40 m from the AIS target, same course and speed.
    page.watch.Report(Position(257000101, 1000, 0, 90, 10));
    page.watch.Report(Static(257000101));
    Vesmar::RadarSDK::tTarget track{};
    track.valid = 1;
    track.serverID = 7;
    track.state = Vesmar::RadarSDK::ETargetSafe;
    track.range_m = 1040;
    track.trueBearing_ddeg = 900;
    track.course_ddeg = 900;
    track.speed_dmps = 51; // 9.9 kn
    page.watch.Track(track);
    page.watch.Update();
    page.Select(257000101);
    QCOMPARE(page.Detail("Track"), QStringLiteral("7"));

    box->setChecked(false);
    QVERIFY(!page.watch.Association().on);
    // At once, not at the next pass.
    QVERIFY(!page.table.Find(257000101)->trackId);
    QCOMPARE(page.Detail("Track"), QStringLiteral("association off"));

    box->setChecked(true);
    QVERIFY(page.watch.Association().on);
    QCOMPARE(page.table.Find(257000101)->trackId.value_or(-1), 7);
    QCOMPARE(page.Detail("Track"), QStringLiteral("7"));
}

QTEST_MAIN(tst_TabAis)
#include "tst_tabais.moc"
