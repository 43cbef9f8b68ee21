// The pictures against the simulated radar: each says what it shows (off,
// standby, live, replay, disconnected), nothing of an old range stays beyond
// the new one, and another radar starts on empty pictures.
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "display/tVideoBanner.h"
#include "display/tVideoState.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "display/PictureTestSupport.h"
#include "TestDataRoot.h"

#include <QComboBox>
#include <QImage>
#include <QMutexLocker>
#include <QtTest>

#include <cmath>

namespace {

using PictureTest::BannerPixels;

// Lit pixels of `image` farther than `radius` from `centre` (all of them for
// a radius below 0).
int LitOutside(const QImage& image, QPointF centre, double radius)
{
    // The mask drops the alpha byte, so opaque black counts as dark. The comparison is strict: a
    // pixel exactly `radius` away is not counted. With a negative radius `centre` is never used,
    // so callers may pass an empty point.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0
                && (radius < 0 || std::hypot(x - centre.x(), y - centre.y()) > radius))
                ++count;
    return count;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and all of them share one window, so each
// slot starts in the state the one before it left: disconnected, off, standby, live, three range
// changes, replay, standby, off, then the second radar. A slot moved or run alone does not find
// the state it counts on.
class tst_VideoStateE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void disconnectedBeforeAnyConnection();
    void offStandbyLive();
    void nothingBeyondTheRangeAfterAChange_data();
    void nothingBeyondTheRangeAfterAChange();
    void replay();
    void standbyAndOffAgain();
    void disconnectThenAnotherRadarStartsEmpty();
    void cleanupTestCase();

private:
    QVector<tTabBaseSpokes*> Pictures() const
    {
        return {m_window->TabBScan(), m_window->TabPPI(), m_window->TabPPITM()};
    }
    // Every picture in `state`, and saying so on the screen.
    void ExpectOnEveryPicture(eVideoState state);
    void SelectRadar(const QString& serial);

    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
};

void tst_VideoStateE2E::initTestCase()
{
    // The scenario and the configuration are written under this root before the window is made, so
    // the window starts with both in place.
    m_root = new TestDataRoot;
    // The harbour: land and islands all round, so that every range shows echoes.
    useScenario(m_root->path() + "/scenario.txt", "radar serial=SIMR-0001 model=V4 streams=1 warmup=1 rpm=48\n"
                                                  "radar serial=SIMR-0002 model=V4 streams=1 warmup=1 rpm=48\n"
                                                  "discovery delay=0.05\n");
    m_root->writeConfig("tolvik_radar=\n");
    m_window = new GUIDemo;
    m_window->resize(1000, 900);
    m_window->Form()->tabs->setCurrentWidget(m_window->Form()->tabPPITM);
    // Own ship known to lie still: the true-motion picture makes no remark on it.
    m_window->TabPPITM()->OwnShip().Update(0, 1, 0, 1, 0, 0, 0);
    m_window->show();
    // The scenario has two radars. Waiting for both entries here lets SelectRadar look up either
    // serial later without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Form()->_comboMultiRadarSelect->count(), 2, 10000);
}

void tst_VideoStateE2E::cleanupTestCase()
{
    // The window goes first, so the directory it was started with outlives it.
    delete m_window;
    delete m_root;
}

void tst_VideoStateE2E::ExpectOnEveryPicture(eVideoState state)
{
    const QString what = state == eVideoState::Live ? QStringLiteral("live") : tVideoState::Text(state);
    // Only the window's own state is waited for. Once it matches, the frames are compared at once,
    // so they have to follow the window without a delay of their own.
    QTRY_VERIFY2_WITH_TIMEOUT(m_window->VideoState()->State() == state,
                              qPrintable("waited for " + what + ", have "
                                         + tVideoState::Text(m_window->VideoState()->State())),
                              30000);
    for (tTabBaseSpokes* tab : Pictures()) {
        QCOMPARE(tab->Frame()->VideoState(), state);
        // The frame is rendered and its banner pixels counted, so a state that is set but not
        // drawn fails too. Live allows no banner pixel at all; every other state needs more than
        // 200.
        const int banner = BannerPixels(tab->Frame()->grab().toImage());
        if (state == eVideoState::Live)
            QCOMPARE(banner, 0);
        else
            QVERIFY2(banner > 200, qPrintable(what + ": " + QString::number(banner)));
    }
}

void tst_VideoStateE2E::SelectRadar(const QString& serial)
{
    QComboBox* list = m_window->Form()->_comboMultiRadarSelect;
    // A serial missing from the list gives index -1, which clears the selection, and the
    // comparison below then fails.
    list->setCurrentIndex(list->findText(serial));
    QCOMPARE(list->currentText(), serial);
}

void tst_VideoStateE2E::disconnectedBeforeAnyConnection()
{
    ExpectOnEveryPicture(eVideoState::Disconnected);
}

void tst_VideoStateE2E::offStandbyLive()
{
    Ui::GUIDemo* ui = m_window->Form();
    SelectRadar("SIMR-0001");
    QCOMPARE(answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); }).value(0), QStringLiteral("<none>"));
    // Connecting alone does not power the scanner: the state stays Off until the power box is
    // clicked, and Standby until transmit is.
    ExpectOnEveryPicture(eVideoState::Off);
    ui->checkScannerPower->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 20000);
    ExpectOnEveryPicture(eVideoState::Standby);
    ui->comboScannerRange->setCurrentIndex(ui->comboScannerRange->findText("1 Nm"));
    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Transmit"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->PixelCellSize_mm(), 1808u, 20000);
    // Later slots dereference these pictures without a null check, so all three must exist before
    // this slot ends.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->TabBScan()->Picture() && m_window->TabPPI()->Picture()
                                 && m_window->TabPPITM()->TrueImage(), 20000);
    ExpectOnEveryPicture(eVideoState::Live);
}

// Each row starts from the range the previous one left: 1 Nm goes down to 1/2, up to 2, then down
// to 3/4. Both shrinking and growing are covered.
void tst_VideoStateE2E::nothingBeyondTheRangeAfterAChange_data()
{
    QTest::addColumn<QString>("range");
    QTest::newRow("down to 1/2 Nm") << "1/2 Nm";
    QTest::newRow("up to 2 Nm") << "2 Nm";
    QTest::newRow("down to 3/4 Nm") << "3/4 Nm";
}

void tst_VideoStateE2E::nothingBeyondTheRangeAfterAChange()
{
    QFETCH(QString, range);
    Ui::GUIDemo* ui = m_window->Form();
    tTabPPITM* tm = m_window->TabPPITM();
    // The entry's data is the range in metres, which has to fill half the shorter side of the
    // frame. With 926 m and a side of 800 pixels, the scale waited for is 926 / 400 = 2.315 metres
    // per pixel.
    const int metres = ui->comboScannerRange->itemData(ui->comboScannerRange->findText(range)).toInt();
    const int side = qMin(tm->Frame()->width(), tm->Frame()->height());
    ui->comboScannerRange->setCurrentIndex(ui->comboScannerRange->findText(range));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(tm->TMFrame()->MetresPerPixel() - metres / (side * 0.5)) < 1e-3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(tm->Frame()->RangeMetres() - metres) < metres * 0.02, 20000);
    // The new range's spokes have come: the true-motion pictures hold nothing
    // beyond the disc the range paints about own ship, the PPI nothing beyond
    // the disc its spokes paint.
    QTest::qWait(3000);
    // Locked only after the waits, which run the event loop; the offset and all the images are
    // then read under one hold.
    QMutexLocker locker(&ImageMutex());
    // Own ship sits at the image's middle plus the offset, so the disc is measured from there. A
    // side of 800 gives a radius of 402 pixels, two of them margin.
    const QPointF centre = QPointF(tm->TrueImage()->width() / 2, tm->TrueImage()->height() / 2) + tm->Offset();
    const double radius = side * 0.5 + 2.0;
    QCOMPARE(LitOutside(*tm->TrueImage(), centre, radius), 0);
    QCOMPARE(LitOutside(*tm->RelativeImage(), centre, radius), 0);
    // Without this check a black picture would pass the two above. It counts from half the disc's
    // radius outwards.
    QVERIFY(LitOutside(*tm->TrueImage(), centre, side * 0.25) > 1000); // there is video
    const QImage& ppi = *m_window->TabPPI()->Picture();
    // The PPI is measured about its own middle, so only the corners can fail: a square picture
    // 1024 pixels wide has a radius of 513, with corners about 724 away.
    QCOMPARE(LitOutside(ppi, QPointF(ppi.width() / 2, ppi.height() / 2), ppi.width() / 2 + 1.0), 0);
}

void tst_VideoStateE2E::replay()
{
    // The radar is still transmitting, so stopping the replay must bring back Live without a new
    // connection or click.
    m_window->ImageClient()->ReplayStart("open_sea_traffic.rec");
    ExpectOnEveryPicture(eVideoState::Replay);
    for (tTabBaseSpokes* tab : Pictures())
        QVERIFY(!tab->Frame()->ShowsLiveTargets());
    m_window->ImageClient()->ReplayStop();
    ExpectOnEveryPicture(eVideoState::Live);
    for (tTabBaseSpokes* tab : Pictures())
        QVERIFY(tab->Frame()->ShowsLiveTargets());
}

void tst_VideoStateE2E::standbyAndOffAgain()
{
    Ui::GUIDemo* ui = m_window->Form();
    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 20000);
    ExpectOnEveryPicture(eVideoState::Standby);
    // The last revolution stays, dimmed: it is not replaced by black.
    {
        // The block gives the lock back before the power click and the waits after it.
        QMutexLocker locker(&ImageMutex());
        QVERIFY(LitOutside(*m_window->TabPPI()->Picture(), QPointF(), -1) > 1000);
    }
    ui->checkScannerPower->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Off"), 20000);
    ExpectOnEveryPicture(eVideoState::Off);
}

void tst_VideoStateE2E::disconnectThenAnotherRadarStartsEmpty()
{
    Ui::GUIDemo* ui = m_window->Form();
    ui->pushMultiRadarConnect->click();
    QVERIFY(!ui->pushMultiRadarConnect->isChecked());
    ExpectOnEveryPicture(eVideoState::Disconnected);

    SelectRadar("SIMR-0002");
    QCOMPARE(answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); }).value(0), QStringLiteral("<none>"));
    QVERIFY(ui->pushMultiRadarConnect->isChecked());
    // The second radar has not been powered, so any lit pixel found below would be left over from
    // the first.
    ExpectOnEveryPicture(eVideoState::Off);
    QMutexLocker locker(&ImageMutex());
    QCOMPARE(LitOutside(*m_window->TabBScan()->Frame()->Image(), QPointF(), -1), 0);
    QCOMPARE(LitOutside(*m_window->TabPPI()->Picture(), QPointF(), -1), 0);
    QCOMPARE(LitOutside(*m_window->TabPPITM()->TrueImage(), QPointF(), -1), 0);
    QCOMPARE(LitOutside(*m_window->TabPPITM()->RelativeImage(), QPointF(), -1), 0);
}

QTEST_MAIN(tst_VideoStateE2E)
#include "tst_videostate_e2e.moc"
