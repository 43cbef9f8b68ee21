// The tracked-target table: ordering by server ID, single-row updates, the
// 150-row limit, texts and time columns, and the page around it.
#include "ownship/tOwnShipSource.h"
#include "tracking/tQTargetModel.h"
#include "tracking/tTabTargets.h"
#include "ui_GUIDemo.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using Vesmar::RadarSDK::tTarget;

namespace {

// Drives the tracked-target table with hand-made target reports and checks what its model returns
// for each row, column and role, then checks the page that shows the table through a sorting
// proxy. A report goes in through UpdateTarget; results come back through data(), headerData() and
// the model's signals. Each test builds its own model or page, so rows do not carry over. The
// own-ship position comes from one shared source instead, which the test using it resets before
// and after. Columns are addressed by number: 0 is the update count, 1 the server ID.
tTargetPtr Target(int32_t id, uint32_t clientID = 0, uint32_t state = 0)
{
    tTargetPtr t(new tTarget{});
    t->valid = 1;
    t->serverID = id;
    t->clientID = clientID;
    t->state = state;
    return t;
}

// Reads column 1 row by row, so the result shows the order as well as the content. It takes the
// abstract base class so that the same check works on the source model and on the page's proxy.
QList<int> ServerIds(const QAbstractItemModel& model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.data(model.index(row, 1)).toInt();
    return ids;
}

// What the code prints on standard output while `action` runs.
template <typename F> QByteArray Stdout(F action)
{
    QTemporaryFile file;
    file.open();
    // Text already buffered must reach the real output first, or it would end up in the captured
    // bytes.
    std::fflush(stdout);
    // Keeps a second descriptor to the real output, since the dup2 below replaces descriptor 1.
    const int saved = dup(STDOUT_FILENO);
    dup2(file.handle(), STDOUT_FILENO);
    action();
    // Pushes out what the action left in the stdio buffer while descriptor 1 still points at the
    // file; after the switch back it would miss the capture.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The redirected writes moved the file position to the end, so reading has to start again from
    // the top.
    file.seek(0);
    return file.readAll();
}

} // namespace

// Qt Test runs the private slots as tests; one named with the suffix _data fills the table of rows
// for the test of the same name, which then runs once per row.
class tst_TargetModel : public QObject
{
    Q_OBJECT
private slots:
    void rowsOrderedByServerId();
    void updateChangesOneRow();
    void limitOf150Rows();
    void columnTexts_data();
    void columnTexts();
    void headersAndAlignment();
    void latLonFromOwnShip_data();
    void latLonFromOwnShip();
    void operatorUnits_data();
    void operatorUnits();
    void pageSelectionAndDisplay();
    void alarmSetupMovesTheControlsOncePerConnection();
};

void tst_TargetModel::rowsOrderedByServerId()
{
    tQTargetModel model;
    // The IDs arrive unsorted and include a negative one, which must sort as a signed number,
    // ahead of 3.
    for (int id : {7, 3, 5, -2, 100})
        model.UpdateTarget(Target(id));
    QCOMPARE(ServerIds(model), (QList<int>{-2, 3, 5, 7, 100}));
    QCOMPARE(model.columnCount(), 12);
    // With five rows and twelve columns, row 5 and column 12 are the first positions outside the
    // table.
    QVERIFY(!model.data(model.index(5, 0)).isValid());
    QVERIFY(!model.data(model.index(0, 12)).isValid());
}

void tst_TargetModel::updateChangesOneRow()
{
    tQTargetModel model;
    for (int id : {7, 3, 5})
        model.UpdateTarget(Target(id));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Sorted, the rows are 3, 5, 7, so server ID 5 is row 1. The new client ID must not make it a
    // new row.
    tTargetPtr update = Target(5, 44);
    update->range_m = 1234;
    model.UpdateTarget(update);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(1, 11));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(reset.count(), 0);
    // The count starts at 0 when a row is inserted and rises with each later report, so the
    // neighbours still show 0.
    QCOMPARE(model.data(model.index(1, 0)).toInt(), 1);
    // The sort role gives the bare number. Sorting on the text would put "1234 m" before "900 m".
    QCOMPARE(model.data(model.index(1, 4), tQTargetModel::kSortRole).toUInt(), 1234u);
    QCOMPARE(model.data(model.index(1, 4)).toString(), QStringLiteral("1234 m"));
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 0);
    QCOMPARE(model.data(model.index(2, 0)).toInt(), 0);
}

void tst_TargetModel::limitOf150Rows()
{
    tQTargetModel model;
    for (int id = 1; id <= 150; ++id)
        model.UpdateTarget(Target(id * 2));
    QCOMPARE(model.rowCount(), 150);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const QByteArray printed = Stdout([&model] { model.UpdateTarget(Target(151)); });
    QCOMPARE(printed, QByteArray("Tracking: too many targets, ignoring target with ID 151\n"));
    QCOMPARE(model.rowCount(), 150);
    QCOMPARE(inserted.count(), 0);
    QVERIFY(!ServerIds(model).contains(151));
    // A full table still accepts reports for targets it lists. ID 150 is the 75th even number,
    // hence row 74.
    model.UpdateTarget(Target(150));
    QCOMPARE(model.data(model.index(74, 0)).toInt(), 1);
}

void tst_TargetModel::columnTexts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // 3725 s is 1 h, 2 min and 5 s. Hours are not wrapped into days, so 360000 s reads 100:00:00,
    // and a negative time gets one leading minus sign.
    QTest::newRow("tcpa before") << 9 << 3725 << "1:02:05";
    QTest::newRow("tcpa after") << 9 << -75 << "-0:01:15";
    QTest::newRow("tcpa zero") << 9 << 0 << "0:00:00";
    QTest::newRow("tcpa long") << 9 << 360000 << "100:00:00";
    QTest::newRow("state acquiring") << 3 << 2 << "ETargetAcquiring";
    QTest::newRow("state cancelled all") << 3 << 17 << "ETargetCancelledAll";
    // The constant does not fit a signed int, so it travels through the int column as a negative
    // number and is cast back to uint32_t in the test.
    QTest::newRow("state bad") << 3 << int(0xBAD15BAD) << "Bad-State";
    QTest::newRow("state 40") << 3 << 40 << "Invalid State (40)";
    QTest::newRow("bearing, true") << 5 << 1234 << "123.4";
    QTest::newRow("course") << 6 << 3599 << "359.9";
    // Speed is stored in tenths of a metre per second: 57 is 5.7 m/s, about 11.08 knots, shown as
    // 11.1.
    QTest::newRow("speed, knots") << 7 << 57 << "11.1";
    QTest::newRow("cpa, metres below a mile") << 8 << 420 << "420 m";
}

void tst_TargetModel::columnTexts()
{
    QFETCH(int, column);
    QFETCH(int, value);
    QFETCH(QString, text);
    tTargetPtr t = Target(1);
    switch (column) {
    case 3: t->state = uint32_t(value); break;
    case 5: t->trueBearing_ddeg = uint32_t(value); break;
    case 6: t->course_ddeg = uint32_t(value); break;
    case 7: t->speed_dmps = uint32_t(value); break;
    case 8: t->cpa_m = uint32_t(value); break;
    default: t->tcpa_s = value; break;
    }
    tQTargetModel model;
    model.UpdateTarget(t);
    QCOMPARE(model.data(model.index(0, column)).toString(), text);
}

void tst_TargetModel::operatorUnits_data()
{
    QTest::addColumn<uint>("range_m");
    QTest::addColumn<uint>("trueBearing_ddeg");
    QTest::addColumn<uint>("speed_dmps");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("bearing");
    QTest::addColumn<QString>("speed");
    // 1851 and 1852 m sit on either side of one nautical mile, where the text changes from metres
    // to NM with two decimals.
    QTest::newRow("below a mile: metres") << 1851u << 1234u << 0u << "1851 m" << "123.4" << "0.0";
    QTest::newRow("a mile: NM") << 1852u << 3599u << 51u << "1.00 NM" << "359.9" << "9.9";
    QTest::newRow("3 NM, north, 12 kn") << 5556u << 0u << 62u << "3.00 NM" << "0.0" << "12.1";
    // 3000 / 1852 is 1.6199, shown as 1.62; 25.7 m/s is 49.96 knots, shown as 50.0.
    QTest::newRow("tenths of a mile") << 3000u << 900u << 257u << "1.62 NM" << "90.0" << "50.0";
}

void tst_TargetModel::operatorUnits()
{
    QFETCH(uint, range_m);
    QFETCH(uint, trueBearing_ddeg);
    QFETCH(uint, speed_dmps);
    tQTargetModel model;
    tTargetPtr t = Target(4);
    t->range_m = range_m;
    // CPA gets the same distance as the range, and course below the same angle as the bearing, so
    // one expected text serves both columns.
    t->cpa_m = range_m;
    t->trueBearing_ddeg = uint16_t(trueBearing_ddeg);
    t->bearing_ddeg = uint16_t((trueBearing_ddeg + 900) % 3600); // relative: not what is shown
    t->course_ddeg = uint16_t(trueBearing_ddeg);
    t->speed_dmps = speed_dmps;
    model.UpdateTarget(t);
    QTEST(model.data(model.index(0, 4)).toString(), "range");
    QTEST(model.data(model.index(0, 8)).toString(), "range");
    QTEST(model.data(model.index(0, 5)).toString(), "bearing");
    QTEST(model.data(model.index(0, 6)).toString(), "bearing");
    QTEST(model.data(model.index(0, 7)).toString(), "speed");
    // Sorting uses metres per second, not the knots shown: 51 sorts as 5.1 while its text is 9.9.
    QCOMPARE(model.data(model.index(0, 7), tQTargetModel::kSortRole).toDouble(), speed_dmps / 10.0);
}

void tst_TargetModel::headersAndAlignment()
{
    tQTargetModel model;
    model.UpdateTarget(Target(1));
    QStringList headers;
    for (int c = 0; c < 12; ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Updates", "ServerID", "ClientID", "State", "Range", QString::fromUtf8("Bearing (°T)"),
                                   QString::fromUtf8("Course (°T)"), "Speed (kn)", "CPA", "TCPA", "Lat", "Lon"}));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QCOMPARE(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model.data(model.index(0, 4), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!model.data(model.index(0, 4), Qt::ToolTipRole).isValid());
}

void tst_TargetModel::latLonFromOwnShip_data()
{
    QTest::addColumn<bool>("ownKnown");
    QTest::addColumn<uint>("range_m");
    QTest::addColumn<uint>("trueBearing_ddeg");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    // Own ship at 57°37.200'N 011°42.000'E; a minute of latitude is 1852 m,
    // of longitude 1852 m times cos 57.62°.
    QTest::newRow("a mile north") << true << 1852u << 0u << QString::fromUtf8("57°38.200'N") << QString::fromUtf8("011°42.000'E");
    QTest::newRow("a mile south") << true << 1852u << 1800u << QString::fromUtf8("57°36.200'N") << QString::fromUtf8("011°42.000'E");
    // cos 57.62° is about 0.5355, so 1852 m east is 1 / 0.5355 = 1.867 minutes of longitude:
    // 42.000 becomes 43.867.
    QTest::newRow("a mile east") << true << 1852u << 900u << QString::fromUtf8("57°37.200'N") << QString::fromUtf8("011°43.867'E");
    // 926 m due west is half of that, 0.934 minutes. The relative bearing works out as 0, so using
    // it would move the target north instead.
    QTest::newRow("relative bearing not used") << true << 926u << 2700u << QString::fromUtf8("57°37.200'N") << QString::fromUtf8("011°41.066'E");
    QTest::newRow("own position unknown") << false << 1852u << 0u << QString() << QString();
}

void tst_TargetModel::latLonFromOwnShip()
{
    QFETCH(bool, ownKnown);
    QFETCH(uint, range_m);
    QFETCH(uint, trueBearing_ddeg);
    qint64 now = 100000;
    // The clock reads `now` by reference, so changing the variable later ages the fix without
    // waiting.
    tQTargetModel model(nullptr, [&now] { return now; });
    // The source is a single instance shared by the whole program, and a failed check returns
    // before the reset at the end, so the test also clears it here.
    tOwnShipSource::instance().Reset();
    if (ownKnown) {
        GpsdJson::tFix fix;
        fix.lat_deg = 57.62;
        fix.lon_deg = 11.70;
        tOwnShipSource::instance().SensorFix(fix, now);
    }
    tTargetPtr t = Target(3);
    t->range_m = range_m;
    t->trueBearing_ddeg = trueBearing_ddeg;
    t->bearing_ddeg = (trueBearing_ddeg + 900) % 3600;
    model.UpdateTarget(t);
    QTEST(model.data(model.index(0, 10)).toString(), "lat");
    QTEST(model.data(model.index(0, 11)).toString(), "lon");
    // A stale position places nothing.
    now += tOwnShipSource::kStaleMs + 1;
    // No new report came in, yet the text is gone: the age of the own-ship fix counts when the
    // cell is read, not just when the target arrives.
    QVERIFY(model.data(model.index(0, 10)).toString().isEmpty());
    tOwnShipSource::instance().Reset();
}

void tst_TargetModel::pageSelectionAndDisplay()
{
    QMainWindow window;
    Ui::GUIDemo ui;
    ui.setupUi(&window);
    tTabTargets tab(&ui, &window);
    // click() does nothing on a disabled button, and children of a disabled page are disabled too.
    ui.tabTargets->setEnabled(true); // as when connected
    QCOMPARE(ui.tableTargets->model(), tab.Proxy());
    QCOMPARE(ui.tableTargets->columnWidth(3), 160);
    // isEnabledTo ignores the state of the page itself, so this tests the button's own setting.
    QVERIFY(!ui.pushCancelSelection->isEnabledTo(ui.tabTargets));
    // Sorted by client ID: server 9 (client 1) comes first in the view.
    tab.UpdateTarget(Target(4, 20));
    tab.UpdateTarget(Target(9, 1));
    tab.UpdateTarget(Target(6, 30));
    QCOMPARE(ServerIds(*tab.Proxy()), (QList<int>{9, 4, 6}));
    ui.tableTargets->selectRow(0);
    QVERIFY(ui.pushCancelSelection->isEnabledTo(ui.tabTargets));
    // Two cells of one row must give one ID. The proxy indexes are mapped first because view row 0
    // is source row 2 here: the model orders 4, 6, 9.
    QCOMPARE(tab.Model()->SelectedServerIds({tab.Proxy()->mapToSource(tab.Proxy()->index(0, 3)),
                                             tab.Proxy()->mapToSource(tab.Proxy()->index(0, 5))}),
             QVector<int32_t>{9});
    ui.pushCancelSelection->click();
    QVERIFY(ui.tableTargets->selectionModel()->selectedIndexes().isEmpty());
    QVERIFY(!ui.pushCancelSelection->isEnabledTo(ui.tabTargets));
    QCOMPARE(tab.Model()->rowCount(), 3); // rows stay until the tracker reports

    ui.pushCancelDisplay->click();
    QCOMPARE(tab.Model()->rowCount(), 0);
    tab.UpdateTarget(Target(4, 20));
    // Clearing the table also drops the counts, so a target that returns starts again at 0.
    QCOMPARE(tab.Model()->data(tab.Model()->index(0, 0)).toInt(), 0);
}

void tst_TargetModel::alarmSetupMovesTheControlsOncePerConnection()
{
    QMainWindow window;
    Ui::GUIDemo ui;
    ui.setupUi(&window);
    tTabTargets tab(&ui, &window);
    tab.UpdateAlarmSetup(500, 300);
    QCOMPARE(ui.editDangerZoneDist->text(), QStringLiteral("500"));
    QCOMPARE(ui.spinDangerZoneDist->value(), 0); // not connected: controls stay
    // Even with no client, and the page left disabled, this call lets the next alarm setup move
    // the controls.
    tab.OnConnected(nullptr);
    QVERIFY(!ui.tabTargets->isEnabled());
    tab.UpdateAlarmSetup(800, 600);
    QCOMPARE(ui.spinDangerZoneDist->value(), 800);
    QCOMPARE(ui.sliderDangerZoneDist->value(), 800);
    QCOMPARE(ui.spinDangerZoneTime->value(), 600);
    tab.UpdateAlarmSetup(900, 60);
    QCOMPARE(ui.editDangerZoneTime->text(), QStringLiteral("60"));
    // The second report after connecting updates the read-only-style text fields but leaves the
    // controls at 800, so later reports cannot overwrite what the operator is setting.
    QCOMPARE(ui.spinDangerZoneDist->value(), 800);
}

// The page tests create widgets, which need the application object this macro sets up. The include
// below brings in the moc output for a Q_OBJECT class declared in a source file.
QTEST_MAIN(tst_TargetModel)
#include "tst_targetmodel.moc"
