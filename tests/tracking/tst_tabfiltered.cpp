// The filtered-targets page: snapshot texts from the value table, totals,
// the selection that follows its target across snapshots, and Acquire
// reaching the simulated tracker.
#include "tracking/tTabFiltered.h"
#include "TrackerLink.h"

#include <QHeaderView>
#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace Vesmar::RadarSDK;

namespace {

// The client ID is the server ID plus 100, so Target(7) carries 7 and 107 and a mix-up of the two
// cannot go unseen. A steady status with a manual source makes the record count as acquired;
// totalsAndClear() alters one of the two to take a record out of that count. The remaining fields
// are zero.
tTTFilteredTargetRecord Target(uint32_t serverID)
{
    tTTFilteredTargetRecord r{};
    r.serverID = serverID;
    r.clientID = serverID + 100;
    r.status = ETargetStatusSteady;
    r.sources = ETTSourceManual;
    return r;
}

// The order of `ids` is the order of the table rows: Snapshot({7, 9}) puts server ID 7 in row 0
// and 9 in row 1. Without a header argument every header field is zero.
tTTFilteredTargets Snapshot(const std::vector<uint32_t>& ids, tTTFilteredHeader header = {})
{
    std::vector<tTTFilteredTargetRecord> records;
    for (uint32_t id : ids)
        records.push_back(Target(id));
    return tTTFilteredTargets(header, records);
}

} // namespace

// One simulated tracker serves the whole run, while init() and cleanup() give each test a page and
// tab of its own. The tests hand snapshots straight to the tab and read the labels and table at
// once, so texts and totals don't depend on what the radar ranks. Only the Acquire and Cancel
// buttons go through the client, and their effect is read from the link's recorder.
class tst_TabFiltered : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void snapshotTexts_data();
    void snapshotTexts();
    void totalsAndClear();
    void selectionFollowsItsTarget();

private:
    // The label must exist under that object name, as the result of the search is used without a
    // test for null.
    QString Text(const QString& label) const { return m_page->findChild<QLabel*>(label)->text(); }
    // The model is asked for anew on each call, so the text is current even if the tab gives its
    // table another model.
    QString Cell(int row, int column) const
    {
        const QAbstractItemModel* m = m_tab->Table()->model();
        return m->data(m->index(row, column)).toString();
    }

    // The two owners come first. The plain pointers below only look into them: `m_page` and
    // `m_tab` may be used between init() and cleanup(), `m_link` until cleanupTestCase().
    std::unique_ptr<tTrackerFixture> m_tracker;
    std::unique_ptr<tTabOnPage<tTabFiltered>> m_onPage;
    tTrackerLink* m_link = nullptr;
    QWidget* m_page = nullptr;
    tTabFiltered* m_tab = nullptr;
};

void tst_TabFiltered::initTestCase()
{
    // The serial given to the fixture has to be the one on the scenario's radar line, since the
    // link connects by it.
    m_tracker = std::make_unique<tTrackerFixture>(
        "TT-FILT", QByteArray("timescale factor=10\n"
                         "radar serial=TT-FILT model=V4 mode=transmit warmup=0 rpm=60 range=6000\n"
                         "ownship heading=0 speed=0\n"));
    m_link = m_tracker->link.get();
    // A failure here makes Qt Test skip all test functions, so none of them runs on an unconnected
    // client.
    QCOMPARE(m_link->result, EOK);
}

void tst_TabFiltered::init()
{
    // The null is the tab's own first argument; tTabOnPage adds the page as the last one.
    m_onPage = std::make_unique<tTabOnPage<tTabFiltered>>(nullptr);
    m_page = m_onPage->page.get();
    m_tab = m_onPage->tab.get();
    // The page has to start disabled, otherwise the check after OnConnected() would prove nothing.
    QVERIFY(!m_page->isEnabled());
    m_tab->OnConnected(&m_link->client);
    QVERIFY(m_page->isEnabled());
}

void tst_TabFiltered::cleanup()
{
    // This runs after every test, so the tab is gone before cleanupTestCase() destroys the client
    // it was given.
    m_onPage.reset();
}

void tst_TabFiltered::cleanupTestCase()
{
    m_tracker.reset();
}

// The columns are plain ints so that rows can hold values outside the enumerations;
// snapshotTexts() narrows them to the width of each field.
void tst_TabFiltered::snapshotTexts_data()
{
    QTest::addColumn<int>("headingType");
    QTest::addColumn<int>("speedReference");
    QTest::addColumn<int>("adjustments");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("sources");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("tcpa");
    QTest::addColumn<QStringList>("texts"); // heading, speed, adjustments, status, acquired, flags, TCPA

    // Sources are a bit set: 0x31 has bits 0, 4 and 5, which read Manual, Auto Zone 0 and Auto
    // Zone 1.
    QTest::newRow("true heading, over ground")
        << 2 << 1 << 0 << 4 << 0x31 << 0 << 59
        << QStringList{"123.4 deg, True", "5.1 m/s, Ground", "none", "Steady", "Manual, Auto Zone 0, Auto Zone 1", "",
                       "0:00:59"};
    // Unknown values are shown with their number. Of status 0x1FF the low eight bits appear, 0xff.
    // For a source the number is the bit's index, so 0x04 gives 0x02. The sign of a negative TCPA
    // goes in front: -3661 s is one hour, one minute and one second ago.
    QTest::newRow("invalid references, both adjustments")
        << 9 << 7 << 3 << 0x1FF << 0x04 << 3 << -3661
        << QStringList{"123.4 deg, Invalid Heading Type (0x09)", "5.1 m/s, Invalid CS Reference Type (0x07)",
                       "Antenna Offset, Vessel Size", "Invalid Status (0xff)", "Unknown (0x02)",
                       "Dangerous, Interesting", "-1:01:01"};
    // 0xCA has bits 1, 3, 6 and 7, of which bit 3 has no name. 32767 is the largest value 16
    // signed bits hold: 9 h is 32400 s, and the remaining 367 s are 6 min 7 s.
    QTest::newRow("magnetic, water, danger and high zones")
        << 1 << 2 << 1 << 6 << 0xCA << 2 << 32767
        << QStringList{"123.4 deg, Magnetic", "5.1 m/s, Water", "Antenna Offset", "Canceled",
                       "Auto Danger, Unknown (0x03), Auto Zone 2, Auto Zone 3", "Interesting", "9:06:07"};
    QTest::newRow("no references") << 0 << 0 << 2 << 1 << 0 << 1 << 0
                                   << QStringList{"123.4 deg, None", "5.1 m/s, None", "Vessel Size", "Detecting", "",
                                                  "Dangerous", "0:00:00"};
}

void tst_TabFiltered::snapshotTexts()
{
    QFETCH(int, headingType);
    QFETCH(int, speedReference);
    QFETCH(int, adjustments);
    QFETCH(int, status);
    QFETCH(int, sources);
    QFETCH(int, flags);
    QFETCH(int, tcpa);
    QFETCH(QStringList, texts);

    tTTFilteredHeader h{};
    h.scanNumber = 4711;
    // Angles and speeds are in tenths: 1234 becomes 123.4 deg, and 51 becomes 5.1 m/s.
    h.vesselHeading_ddeg = 1234;
    h.vesselCourse_ddeg = 3599;
    h.vesselSpeed_dmps = 51;
    h.vesselHeadingType = uint8_t(headingType);
    h.vesselCSReference = uint8_t(speedReference);
    h.targetAdjustments = uint8_t(adjustments);
    tTTFilteredTargetRecord r{};
    r.serverID = 42;
    r.clientID = 7;
    r.status = uint32_t(status);
    r.sources = uint8_t(sources);
    r.flags = uint8_t(flags);
    // The field is signed, so the negative row keeps its sign through the cast.
    r.tcpa_s = int16_t(tcpa);
    // Distances are in decimetres and shown in metres with one decimal, also when it is zero:
    // 12345 gives 1234.5 and 18520 gives 1852.0.
    r.cpa_dm = 12345;
    r.distance_dm = 18520;
    r.bearing_ddeg = 455;
    r.speed_dmps = 103;
    r.course_ddeg = 1800;
    m_tab->UpdateFilteredTargets(tTTFilteredTargets(h, {r}));

    QCOMPARE(Text("labelFilteredHeading"), texts[0]);
    QCOMPARE(Text("labelFilteredCourse"), QStringLiteral("359.9 deg"));
    QCOMPARE(Text("labelFilteredSpeed"), texts[1]);
    QCOMPARE(Text("labelFilteredAdjustments"), texts[2]);
    QCOMPARE(Text("labelFilteredSequence"), QStringLiteral("4711"));
    QCOMPARE(Cell(0, 0), QStringLiteral("0"));
    QCOMPARE(Cell(0, 1), QStringLiteral("42"));
    QCOMPARE(Cell(0, 2), QStringLiteral("7"));
    QCOMPARE(Cell(0, 3), texts[3]);
    QCOMPARE(Cell(0, 4), texts[4]);
    QCOMPARE(Cell(0, 5), texts[5]);
    QCOMPARE(Cell(0, 6), QStringLiteral("1234.5"));
    QCOMPARE(Cell(0, 7), texts[6]);
    QCOMPARE(Cell(0, 8), QStringLiteral("1852.0"));
    QCOMPARE(Cell(0, 9), QStringLiteral("45.5"));
    QCOMPARE(Cell(0, 10), QStringLiteral("180.0"));
    QCOMPARE(Cell(0, 11), QStringLiteral("10.3"));
}

void tst_TabFiltered::totalsAndClear()
{
    std::vector<tTTFilteredTargetRecord> records{Target(1), Target(2), Target(3)};
    records[1].sources = 0;                     // ranked, not acquired
    records[2].status = ETargetStatusLost;      // acquired, but its track ended
    m_tab->UpdateFilteredTargets(tTTFilteredTargets({}, records));
    QCOMPARE(Text("labelFilteredTotal"), QStringLiteral("3"));
    QCOMPARE(Text("labelFilteredAcquired"), QStringLiteral("1"));
    QTableView* table = m_tab->Table();
    QCOMPARE(table->model()->rowCount(), 3);
    QCOMPARE(table->model()->columnCount(), 12);
    QCOMPARE(table->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("TCPA (s)"));
    QVERIFY(table->verticalHeader()->isHidden());

    // Row 1 is the record without a source: a target can be selected without being acquired.
    table->selectRow(1);
    QCOMPARE(m_tab->SelectedServerID(), 2u);
    m_page->findChild<QPushButton*>("pushFilteredClear")->click();
    QCOMPARE(table->model()->rowCount(), 0);
    QCOMPARE(table->model()->columnCount(), 0);
    // Server ID 0 stands for no selection.
    QCOMPARE(m_tab->SelectedServerID(), 0u);

    m_tab->UpdateFilteredTargets(Snapshot({8, 9}));
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(Cell(1, 1), QStringLiteral("9"));
}

void tst_TabFiltered::selectionFollowsItsTarget()
{
    QTableView* table = m_tab->Table();
    m_tab->UpdateFilteredTargets(Snapshot({5, 7, 9}));
    table->selectRow(1);
    QCOMPARE(m_tab->SelectedServerID(), 7u);

    // Ranked elsewhere: the selection moves with it.
    m_tab->UpdateFilteredTargets(Snapshot({7, 9}));
    QCOMPARE(m_tab->SelectedServerID(), 7u);
    // Exactly one row may be selected: row 1, where 7 used to be, now holds 9 and must not stay
    // marked.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 0);

    // Acquire asks the tracker for that server ID: 7 is nothing the tracker
    // ranks, so it answers with a failed acquisition of 7.
    m_page->findChild<QPushButton*>("pushFilteredAcquire")->click();
    // The lambda runs again on each poll and takes a fresh copy of the recorded targets. It
    // searches all of them, as the answer need not be the last report.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const tTarget& t : m_link->recorder.targets())
                if (t.serverID == 7 && t.state == ETargetAcquireFailedBadParameter)
                    return true;
            return false;
        }(),
        5000);

    // A snapshot without it: no selection, and Acquire and Cancel send nothing.
    table->selectRow(1);
    QCOMPARE(m_tab->SelectedServerID(), 9u);
    m_tab->UpdateFilteredTargets(Snapshot({5, 6}));
    QCOMPARE(m_tab->SelectedServerID(), 0u);
    QVERIFY(table->selectionModel()->selectedRows().isEmpty());
    // Counted after the answer for 7 has arrived, so that this report cannot be taken for an
    // effect of the next two clicks.
    const std::size_t before = m_link->recorder.targets().size();
    m_page->findChild<QPushButton*>("pushFilteredAcquire")->click();
    m_page->findChild<QPushButton*>("pushFilteredCancel")->click();
    QTest::qWait(1500); // more than one revolution of the tracker
    QCOMPARE(m_link->recorder.targets().size(), before);

    // A user's new selection counts again.
    table->selectRow(0);
    QCOMPARE(m_tab->SelectedServerID(), 5u);
}

QTEST_MAIN(tst_TabFiltered)
#include "tst_tabfiltered.moc"
