// The targets table against the simulated tracker through the main window:
// 200 "Acquire Target" clicks on empty sea still leave the real ship listed,
// and a track that ended while the station was disconnected is gone from the
// table and the pictures after reconnection.
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "radarlink/GUIDemo.h"
#include "tracking/tQTargetModel.h"
#include "tracking/tTabTargets.h"
#include "ui_GUIDemo.h"
#include "../radarlink/GuiTestSupport.h"
#include "TestDataRoot.h"

#include <QRVClient/tTargetTrackingClient.h>

#include <QtTest>

using namespace Vesmar::RadarSDK;

namespace {

// Row of a server ID, -1 when not listed.
int RowOf(const tQTargetModel& model, int32_t id)
{
    // The server ID is read from column 1 of the model, and the first row holding it wins. An
    // empty table skips the loop and gives -1.
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row, 1)).toInt() == id)
            return row;
    return -1;
}

// Tells whether a row stands for a track still running or being set up. The state is compared by
// its displayed text in column 3, so the four states must go through the model's own StateText; a
// row in any other state counts as not live.
bool Live(const tQTargetModel& model, int row)
{
    const QString state = model.data(model.index(row, 3)).toString();
    return state == tQTargetModel::StateText(ETargetSafe) || state == tQTargetModel::StateText(ETargetDangerous)
           || state == tQTargetModel::StateText(ETargetAcquiring) || state == tQTargetModel::StateText(ETargetConfirming);
}

// A live row about 926 m off, other than the one of `except`; -1 when none.
int AlphaRow(const tQTargetModel& model, int32_t except = 0)
{
    // Distance comes from column 4 under the sort role, read as a plain number. With the limit of
    // 80, rows from 847 to 1005 m match, so the empty-sea attempts at 500 m cannot be taken for
    // the ship. The default `except` of 0 excludes no track with a nonzero ID.
    for (int row = 0; row < model.rowCount(); ++row)
        if (Live(model, row) && qAbs(model.data(model.index(row, 4), tQTargetModel::kSortRole).toInt() - 926) < 80
            && model.data(model.index(row, 1)).toInt() != except)
            return row;
    return -1;
}

} // namespace

// The two tests share one window and run in the order declared: the second starts from the ship
// that the first one acquired.
class tst_TargetTableE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void twoHundredFailedAcquisitionsStillListTheShip();
    void noGhostTrackAfterReconnection();
    void cleanupTestCase();

private:
    void ConnectAndTransmit();
    QVector<tTabBaseSpokes*> Pictures() const;

    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
};

QVector<tTabBaseSpokes*> tst_TargetTableE2E::Pictures() const
{
    return {m_window->TabBScan(), m_window->TabPPI(), m_window->TabPPITM()};
}

void tst_TargetTableE2E::initTestCase()
{
    // The scenario and the configuration are written into the data root before the window is
    // built, so that both are in place when it starts.
    m_root = new TestDataRoot;
    useOneShipAheadScenario(m_root->path());
    m_root->writeConfig("tolvik_radar=\n");
    m_window = new GUIDemo;
    m_window->resize(1000, 900);
    m_window->show();
    // Radars are discovered in the background; connecting needs one listed in the selection box.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->Form()->_comboMultiRadarSelect->count() > 0, 30000);
    ConnectAndTransmit();
}

// Brings the station to a known state from wherever the scanner is, both at the start and after
// the reconnection: connected, transmitting, on the 1 Nm range.
void tst_TargetTableE2E::ConnectAndTransmit()
{
    Ui::GUIDemo* ui = m_window->Form();
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    QVERIFY(ui->tabTargets->isEnabled());
    if (ui->editScannerState->text() != QStringLiteral("Transmit")) {
        // Right after connecting the state may still be empty. It has to be known before anything
        // is clicked, since the power and transmit boxes toggle: a scanner already in Transmit is
        // left alone, one in Standby needs the transmit click alone, any other is powered first.
        QTRY_VERIFY_WITH_TIMEOUT(!ui->editScannerState->text().isEmpty(), 30000);
        if (ui->editScannerState->text() != QStringLiteral("Transmit")) {
            if (ui->editScannerState->text() != QStringLiteral("Standby")) {
                ui->checkScannerPower->click();
                QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 30000);
            }
            ui->checkScannerTransmit->click();
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Transmit"), 30000);
    ui->comboScannerRange->setCurrentIndex(ui->comboScannerRange->findText("1 Nm"));
    // The tests convert metres to cells with this size, so it must have settled first: 926 m /
    // 1.808 m is about 512 cells.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->PixelCellSize_mm(), 1808u, 30000);
}

void tst_TargetTableE2E::twoHundredFailedAcquisitionsStillListTheShip()
{
    tQTargetModel* model = m_window->TabTargets()->Model();
    // Empty sea astern, 500 m off: nothing to track there.
    const double emptySea = 500.0 / 1.808;
    // The bearings run from 180 to 219 degrees, each asked for five times, at about 277 cells.
    for (int i = 0; i < 200; ++i)
        m_window->TargetAcquire(emptySea, 180.0 + (i % 40));
    // The failures must fill the table to its limit, or the next step would not show that a new
    // track finds room in a full one.
    QTRY_VERIFY2_WITH_TIMEOUT(model->rowCount() == tQTargetModel::kMaxRows, "the table filled by failures", 120000);
    for (int row = 0; row < model->rowCount(); ++row)
        QVERIFY(!Live(*model, row));

    m_window->TargetAcquire(926.0 / 1.808, 0.0);
    QTRY_VERIFY2_WITH_TIMEOUT(AlphaRow(*model) >= 0, "the ship ahead listed as a live target", 60000);
    QVERIFY(model->rowCount() <= tQTargetModel::kMaxRows);
}

void tst_TargetTableE2E::noGhostTrackAfterReconnection()
{
    Ui::GUIDemo* ui = m_window->Form();
    tQTargetModel* model = m_window->TabTargets()->Model();
    QTRY_VERIFY_WITH_TIMEOUT(AlphaRow(*model) >= 0, 60000);
    // The server ID identifies the old track from here on; its row number may change.
    const int32_t old = model->data(model->index(AlphaRow(*model), 1)).toInt();
    for (tTabBaseSpokes* picture : Pictures())
        QTRY_VERIFY_WITH_TIMEOUT(picture->Frame()->TrackedTargets().contains(old), 30000);

    ui->pushMultiRadarConnect->click();
    // The same button connects and disconnects, and the page is disabled by the time the click
    // returns.
    QVERIFY(!ui->tabTargets->isEnabled());
    // While the station is away, another client ends every track: the
    // station never hears of it.
    {
        tTargetTrackingClient other;
        QCOMPARE(other.Connect("SIMR-0001", 0), int32_t(EOK));
        other.CancelAll();
        // Gives the cancellation time to take effect before this client leaves.
        QTest::qWait(500);
        other.Disconnect();
    }
    ConnectAndTransmit();
    // The ship again, under a new ID; the old track must be nowhere.
    m_window->TargetAcquire(926.0 / 1.808, 0.0);
    // Excluding the old ID keeps a leftover row of the old track from passing for the new one.
    QTRY_VERIFY2_WITH_TIMEOUT(AlphaRow(*model, old) >= 0, "the ship acquired again", 60000);
    const int32_t fresh = model->data(model->index(AlphaRow(*model, old), 1)).toInt();
    for (tTabBaseSpokes* picture : Pictures())
        QTRY_VERIFY_WITH_TIMEOUT(picture->Frame()->TrackedTargets().contains(fresh), 30000);
    // Checked after the new track has reached the table and all three pictures, so the old one's
    // absence is not merely an update still on its way.
    QCOMPARE(RowOf(*model, old), -1);
    for (tTabBaseSpokes* picture : Pictures())
        QVERIFY(!picture->Frame()->TrackedTargets().contains(old));
}

void tst_TargetTableE2E::cleanupTestCase()
{
    delete m_window;
    delete m_root;
}

QTEST_MAIN(tst_TargetTableE2E)
#include "tst_targettable_e2e.moc"
