// The Targets page of the main window against the simulated tracker: the
// dangerous-target limits it shows are the radar's and never go back to it
// unasked, the selection button follows the rows, and the headers fit.
#include "tracking/tQTargetModel.h"
#include "tracking/tTabTargets.h"
#include "ui_GUIDemo.h"
#include "TabTestSupport.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QTableView>

using namespace Vesmar::RadarSDK;

class tst_TargetsPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void radarsLimitsShownAndNotSentBack();
    void reconnectionSendsNothing();
    void selectionButtonFollowsTheRows();
    void headersFit_data();
    void headersFit();

private:
    // Requests other than the image client's connection query.
    QStringList trackerRequests() { return m_station->log().take().filter(QStringLiteral("TT.")); }
    ConnectedStation* m_station = nullptr;
};

void tst_TargetsPage::initTestCase()
{
    m_station = new ConnectedStation("radar serial=SIMR-0001 model=V4 warmup=0 mode=transmit\n"
                                     "discovery delay=0.05\n");
    // Another station set limits beyond what the page's form allows.
    tTargetTrackingClient other;
    QCOMPARE(other.Connect("SIMR-0001", 0), EOK);
    QVERIFY(other.SetDangerDistance(20000));
    QVERIFY(other.SetDangerTime(1800));
    other.Disconnect();
    m_station->log().take();
    QVERIFY(m_station->connect());
    QTRY_COMPARE_WITH_TIMEOUT(m_station->form()->editDangerZoneDist->text(), QStringLiteral("20000"), 30000);
}

void tst_TargetsPage::cleanupTestCase()
{
    m_station->shoot(m_station->form()->tabTargets, QStringLiteral("targets"));
    delete m_station;
}

void tst_TargetsPage::radarsLimitsShownAndNotSentBack()
{
    Ui::GUIDemo* f = m_station->form();
    QCOMPARE(f->spinDangerZoneDist->value(), 20000);
    QCOMPARE(f->sliderDangerZoneDist->value(), 20000);
    QCOMPARE(f->spinDangerZoneTime->value(), 1800);
    // The Tracking page edits the same values within the same bounds.
    auto* trackingDistance = m_station->window()->findChild<QSpinBox*>(QStringLiteral("spinDZDistance"));
    auto* trackingTime = m_station->window()->findChild<QSpinBox*>(QStringLiteral("spinDZTime"));
    QVERIFY(trackingDistance && trackingTime);
    QCOMPARE(f->spinDangerZoneDist->maximum(), trackingDistance->maximum());
    QCOMPARE(f->spinDangerZoneTime->maximum(), trackingTime->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(trackingDistance->value(), 20000, 30000);
    // Each slider spans its spin box's range.
    QCOMPARE(f->sliderDangerZoneDist->maximum(), f->spinDangerZoneDist->maximum());
    auto* trackingSlider = m_station->window()->findChild<QSlider*>(QStringLiteral("sliderDZDistance"));
    QVERIFY(trackingSlider);
    QCOMPARE(trackingSlider->maximum(), trackingDistance->maximum());
    QCOMPARE(trackingSlider->value(), 20000);
    QTest::qWait(300);
    QCOMPARE(trackerRequests(), QStringList());
    QCOMPARE(f->editDangerZoneDist->text(), QStringLiteral("20000"));
}

void tst_TargetsPage::reconnectionSendsNothing()
{
    Ui::GUIDemo* f = m_station->form();
    m_station->disconnect();
    QVERIFY(m_station->connect());
    QTRY_COMPARE_WITH_TIMEOUT(f->editDangerZoneTime->text(), QStringLiteral("1800"), 30000);
    QTest::qWait(300);
    QCOMPARE(trackerRequests(), QStringList());
    QCOMPARE(f->spinDangerZoneDist->value(), 20000);
    // The operator's own change goes out, once.
    f->spinDangerZoneDist->setValue(25000);
    QCOMPARE(trackerRequests(), QStringList{QStringLiteral("TT.SetDangerDistance(25000)")});
    QTRY_COMPARE_WITH_TIMEOUT(f->editDangerZoneDist->text(), QStringLiteral("25000"), 30000);
}

void tst_TargetsPage::selectionButtonFollowsTheRows()
{
    Ui::GUIDemo* f = m_station->form();
    tTabTargets* tab = m_station->window()->TabTargets();
    for (int32_t id : {7, 3}) {
        tTargetPtr t(new tTarget{});
        t->valid = 1;
        t->serverID = id;
        t->clientID = uint32_t(id);
        tab->UpdateTarget(t);
    }
    QCOMPARE(tab->Model()->rowCount(), 2);
    f->tableTargets->selectRow(0);
    QVERIFY(f->pushCancelSelection->isEnabledTo(f->tabTargets));
    // "Display" clears the table, and with it the selection.
    f->pushCancelDisplay->click();
    QCOMPARE(tab->Model()->rowCount(), 0);
    QVERIFY(!f->pushCancelSelection->isEnabledTo(f->tabTargets));
    QCOMPARE(trackerRequests(), QStringList());
}

void tst_TargetsPage::headersFit_data()
{
    QTest::addColumn<int>("column");
    tQTargetModel model;
    for (int c = 0; c < tQTargetModel::kColumns; ++c)
        QTest::newRow(qPrintable(model.headerData(c, Qt::Horizontal).toString())) << c;
}

void tst_TargetsPage::headersFit()
{
    QFETCH(int, column);
    QTableView* view = m_station->form()->tableTargets;
    const QHeaderView* header = view->horizontalHeader();
    QVERIFY2(view->columnWidth(column) >= header->sectionSizeHint(column),
             qPrintable(QStringLiteral("%1 < %2").arg(view->columnWidth(column)).arg(header->sectionSizeHint(column))));
    // Never narrower than the table's own choice either.
    QVERIFY(view->columnWidth(column) >= tQTargetModel::ColumnWidth(column));
}

QTEST_MAIN(tst_TargetsPage)
#include "tst_targetspage.moc"
