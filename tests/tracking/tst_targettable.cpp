// The targets table keeps live targets: ended tracks stay while their reason
// can be read (a failed acquisition 30 s, any other ending 60 s), and when
// the table is full the row that ended first makes room, never a live one.
// Time is a clock the test turns.
#include "tracking/tQTargetModel.h"

#include <QRVClient/tTargetTrackingRecords.h>

#include <QSignalSpy>
#include <QtTest>

using namespace Vesmar::RadarSDK;

namespace {

tTargetPtr Report(int32_t id, uint32_t state)
{
    auto* t = new tTarget{};
    t->valid = state <= ETargetConfirming ? 1 : 0;
    t->serverID = id;
    t->clientID = uint32_t(id);
    t->state = state;
    t->range_m = 900;
    return tTargetPtr(t);
}

QVector<int32_t> Ids(const tQTargetModel& model)
{
    QVector<int32_t> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row, 1)).toInt());
    return ids;
}

} // namespace

class tst_TargetTable : public QObject
{
    Q_OBJECT
private slots:
    void endedRowLeavesAfterItsHoldTime_data();
    void endedRowLeavesAfterItsHoldTime();
    void failedAcquisitionShowsItsReason();
    void twoHundredFailedAcquisitionsLeaveTheLiveTargetListed();
    void fullOfLiveTargetsStillRefusesTheNext();
    void trackEndedAgainAfterItsRowLeftComesBackForItsOwnHold();
};

void tst_TargetTable::endedRowLeavesAfterItsHoldTime_data()
{
    QTest::addColumn<uint>("state");
    QTest::addColumn<qint64>("hold");
    QTest::newRow("no echo") << uint(ETargetAcquireFailed) << qint64(30000);
    QTest::newRow("on land") << uint(ETargetAcquireFailedLand) << qint64(30000);
    QTest::newRow("bad parameter") << uint(ETargetAcquireFailedBadParameter) << qint64(30000);
    QTest::newRow("lost") << uint(ETargetLost) << qint64(60000);
    QTest::newRow("lost, not transmitting") << uint(ETargetLostNotTransmitting) << qint64(60000);
    QTest::newRow("cancelled") << uint(ETargetCancelled) << qint64(60000);
    QTest::newRow("cancelled all") << uint(ETargetCancelledAll) << qint64(60000);
}

void tst_TargetTable::endedRowLeavesAfterItsHoldTime()
{
    QFETCH(uint, state);
    QFETCH(qint64, hold);
    qint64 now = 5000;
    tQTargetModel model(nullptr, [&now] { return now; });
    model.UpdateTarget(Report(1, ETargetSafe));
    model.UpdateTarget(Report(2, ETargetAcquiring));
    now += 1000;
    model.UpdateTarget(Report(2, state));
    // Repeated endings do not restart the hold.
    now += hold - 1;
    model.UpdateTarget(Report(2, state));
    model.RemoveExpired();
    QCOMPARE(Ids(model), QVector<int32_t>({1, 2}));
    now += 1;
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.RemoveExpired();
    QCOMPARE(Ids(model), QVector<int32_t>({1}));
    QCOMPARE(removed.count(), 1);
    // A live target never leaves by itself.
    now += 3600000;
    model.RemoveExpired();
    QCOMPARE(Ids(model), QVector<int32_t>({1}));
}

void tst_TargetTable::failedAcquisitionShowsItsReason()
{
    qint64 now = 0;
    tQTargetModel model(nullptr, [&now] { return now; });
    model.UpdateTarget(Report(4, ETargetAcquireFailedLand));
    model.UpdateTarget(Report(5, ETargetSafe));
    QCOMPARE(model.data(model.index(0, 3)).toString(), tQTargetModel::StateText(ETargetAcquireFailedLand));
    QCOMPARE(model.data(model.index(0, 3), Qt::ToolTipRole).toString(),
             QStringLiteral("Not acquired: the point is on land"));
    QVERIFY(!model.data(model.index(1, 3), Qt::ToolTipRole).isValid());
}

void tst_TargetTable::twoHundredFailedAcquisitionsLeaveTheLiveTargetListed()
{
    qint64 now = 0;
    tQTargetModel model(nullptr, [&now] { return now; });
    model.UpdateTarget(Report(1, ETargetSafe));
    for (int32_t id = 2; id <= 201; ++id) {
        now += 100;
        model.UpdateTarget(Report(id, ETargetAcquireFailed));
    }
    QCOMPARE(model.rowCount(), tQTargetModel::kMaxRows);
    QVERIFY(Ids(model).contains(1));
    // The ones that made room were the oldest failures: 2..52 are gone.
    QCOMPARE(Ids(model).at(1), 53);
    QCOMPARE(Ids(model).last(), 201);
    // The next real ship is listed too, and keeps updating.
    now += 100;
    model.UpdateTarget(Report(202, ETargetAcquiring));
    model.UpdateTarget(Report(202, ETargetConfirming));
    QVERIFY(Ids(model).contains(202));
    QVERIFY(Ids(model).contains(1));
    QCOMPARE(model.rowCount(), tQTargetModel::kMaxRows);
    // 30 s on, every failure is gone and the live targets stay.
    now += 30000;
    model.RemoveExpired();
    QCOMPARE(Ids(model), QVector<int32_t>({1, 202}));
}

void tst_TargetTable::fullOfLiveTargetsStillRefusesTheNext()
{
    qint64 now = 0;
    tQTargetModel model(nullptr, [&now] { return now; });
    for (int32_t id = 1; id <= tQTargetModel::kMaxRows; ++id)
        model.UpdateTarget(Report(id, ETargetSafe));
    model.UpdateTarget(Report(500, ETargetSafe));
    QVERIFY(!Ids(model).contains(500));
    QCOMPARE(model.rowCount(), tQTargetModel::kMaxRows);
    // One of them ends: the next new target takes its row.
    now += 10;
    model.UpdateTarget(Report(77, ETargetLost));
    model.UpdateTarget(Report(501, ETargetAcquiring));
    QVERIFY(Ids(model).contains(501));
    QVERIFY(!Ids(model).contains(77));
    QCOMPARE(model.rowCount(), tQTargetModel::kMaxRows);
}

void tst_TargetTable::trackEndedAgainAfterItsRowLeftComesBackForItsOwnHold()
{
    qint64 now = 0;
    tQTargetModel model(nullptr, [&now] { return now; });
    model.UpdateTarget(Report(9, ETargetLost));
    now += 60000;
    model.RemoveExpired();
    QCOMPARE(model.rowCount(), 0);
    // A late report of the same ending shows it once more, for its own hold.
    model.UpdateTarget(Report(9, ETargetLost));
    QCOMPARE(model.rowCount(), 1);
    now += 59999;
    model.RemoveExpired();
    QCOMPARE(model.rowCount(), 1);
    now += 1;
    model.RemoveExpired();
    QCOMPARE(model.rowCount(), 0);
}

QTEST_MAIN(tst_TargetTable)
#include "tst_targettable.moc"
