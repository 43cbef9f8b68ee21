// The pictures against the simulated radar through the main window: video on
// all three, acquisition by a click on the PPI, the tracked target in the
// table and on every picture, a guard zone shaded over the video.
#include "display/tOperatorLayer.h"
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "radarlink/GUIDemo.h"
#include "tracking/tQTargetModel.h"
#include "tracking/tTabTargets.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TestDataRoot.h"

#include <QImage>
#include <QMenu>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QtTest>

namespace {

QAction* Action(QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class tst_PicturesE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void picturesFollowTheConnection();
    void acquireAtAShipOnThePPI();
    void guardZoneShadesItsSector();
    void cleanupTestCase();

private:
    // Connects and brings the radar to transmit at 1 Nm unless a function that
    // ran before already did, so that every function also runs on its own.
    void transmitAtOneMile();
    bool shipShowsOnThePPI() const;

    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
};

void tst_PicturesE2E::initTestCase()
{
    m_root = new TestDataRoot;
    useOneShipAheadScenario(m_root->path());
    m_root->writeConfig("tolvik_radar=\n");
    m_window = new GUIDemo;
    m_window->resize(1000, 900);
    m_window->Form()->tabs->setCurrentWidget(m_window->Form()->tabPPI);
    m_window->show();
    QTRY_VERIFY2_WITH_TIMEOUT(m_window->Form()->_comboMultiRadarSelect->count() > 0, "the simulated radar in the list",
                              30000);
}

void tst_PicturesE2E::cleanupTestCase()
{
    delete m_window;
    delete m_root;
}

void tst_PicturesE2E::transmitAtOneMile()
{
    Ui::GUIDemo* ui = m_window->Form();
    if (!ui->tabPPI->isEnabled())
        answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    QVERIFY(ui->tabPPI->isEnabled());
    if (!ui->checkScannerPower->isChecked())
        ui->checkScannerPower->click();
    QTRY_VERIFY2_WITH_TIMEOUT(ui->editScannerState->text() == "Standby" || ui->editScannerState->text() == "Transmit",
                              "the scanner to report standby", 60000);
    if (!ui->checkScannerTransmit->isChecked())
        ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Transmit"), 60000);
    ui->comboScannerRange->setCurrentIndex(ui->comboScannerRange->findText("1 Nm"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->PixelCellSize_mm(), 1808u, 60000);
}

bool tst_PicturesE2E::shipShowsOnThePPI() const
{
    tQCustomFrame* ppi = m_window->TabPPI()->Frame();
    if (!m_window->TabPPI()->Picture() || ppi->MetresPerSample() <= 0)
        return false;
    QImage picture;
    {
        QMutexLocker locker(&ImageMutex());
        picture = m_window->TabPPI()->Picture()->copy();
    }
    // The frame draws the picture scaled to its whole area.
    const auto at = [&](double degrees) {
        int x = 0;
        int y = 0;
        ppi->PolarToPixel(926.0 / ppi->MetresPerSample(), degrees, x, y);
        return picture.pixel(x * picture.width() / ppi->width(), y * picture.height() / ppi->height());
    };
    // Dead ahead the ship's echo; astern, on a quiet sea, nothing.
    return at(0) != at(180);
}

void tst_PicturesE2E::picturesFollowTheConnection()
{
    Ui::GUIDemo* ui = m_window->Form();
    QVERIFY(!ui->tabPPI->isEnabled() && !ui->tabBScan->isEnabled() && !ui->tabPPITM->isEnabled());
    QVERIFY(!ui->tabTargets->isEnabled());
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    QVERIFY(ui->tabPPI->isEnabled() && ui->tabBScan->isEnabled() && ui->tabPPITM->isEnabled());
    QVERIFY(ui->tabTargets->isEnabled());
    QVERIFY(m_window->TabPPI()->Repainting());

    ui->checkScannerPower->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 60000);
    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Transmit"), 60000);
    ui->comboScannerRange->setCurrentIndex(ui->comboScannerRange->findText("1 Nm"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->PixelCellSize_mm(), 1808u, 60000);

    // Every picture has its image and the spokes' scale.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->TabBScan()->Picture() && m_window->TabPPI()->Picture()
                                 && m_window->TabPPITM()->TrueImage(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->TabPPI()->Frame()->MetresPerSample(), 1.808, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->TabBScan()->Frame()->MetresPerSample(), 1.808, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->TabPPITM()->Frame()->MetresPerSample(), 1.808, 30000);
    // The true-motion range follows the setup report: 1852 m to the nearer edge.
    tQPPITMFrame* tm = m_window->TabPPITM()->TMFrame();
    const int side = qMin(tm->width(), tm->height());
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(tm->MetresPerPixel() - 1852.0 / (side * 0.5)) < 1e-3, 30000);
    // Within a revolution or so the ship ahead shows on the PPI.
    QTRY_VERIFY2_WITH_TIMEOUT(shipShowsOnThePPI(), "the ship's echo dead ahead on the PPI", 60000);
}

void tst_PicturesE2E::acquireAtAShipOnThePPI()
{
    transmitAtOneMile();
    QTRY_VERIFY2_WITH_TIMEOUT(shipShowsOnThePPI(), "the ship's echo dead ahead on the PPI", 60000);
    tQCustomFrame* ppi = m_window->TabPPI()->Frame();
    int x = 0;
    int y = 0;
    ppi->PolarToPixel(926.0 / ppi->MetresPerSample(), 0, x, y);
    QMenu menu;
    QVERIFY(ppi->BuildContextMenu(menu));
    ppi->ContextMenuChosen(Action(menu, "Acquire Target"), QPoint(x, y));

    tQTargetModel* model = m_window->TabTargets()->Model();
    QTRY_VERIFY2_WITH_TIMEOUT(model->rowCount() == 1, "the acquired target in the table", 60000);
    const int32_t id = model->data(model->index(0, 1)).toInt();
    QVERIFY(id > 0);
    QVERIFY(qAbs(model->data(model->index(0, 4), tQTargetModel::kSortRole).toInt() - 926) < 60);
    for (tTabBaseSpokes* tab : {static_cast<tTabBaseSpokes*>(m_window->TabBScan()),
                                static_cast<tTabBaseSpokes*>(m_window->TabPPI()),
                                static_cast<tTabBaseSpokes*>(m_window->TabPPITM())})
        QTRY_VERIFY2_WITH_TIMEOUT(tab->Frame()->TrackedTargets().contains(id), "the target's mark on every picture", 60000);

    // The mark is painted on the PPI where the ship is.
    const QImage shot = ppi->grab().toImage();
    const auto& mark = ppi->TrackedTargets().value(id);
    ppi->PolarToPixel(mark.first, mark.second, x, y);
    // A circle of the track colour round the ship's echo.
    const int r = ppi->OperatorLayer()->SymbolRadius();
    const QColor track = tOperatorLayer::TrackColour();
    bool circled = false;
    for (int dx = -1; dx <= 1; ++dx) {
        const QColor c = shot.pixelColor(x - r + dx, y);
        circled = circled || qAbs(c.red() - track.red()) + qAbs(c.green() - track.green()) +
                                     qAbs(c.blue() - track.blue()) < 150;
    }
    QVERIFY(circled);
    QVERIFY(qAbs(mark.first * ppi->MetresPerSample() - 926) < 60);
}

void tst_PicturesE2E::guardZoneShadesItsSector()
{
    transmitAtOneMile();
    // Guard zone 1 across the bow, 300 m to 600 m, set on the radar: its report
    // reaches the guard-zone page, which enters it in the overlay table.
    m_window->ImageClient()->SetGuardZoneSetup(0, 300, 600, 0, 40);
    m_window->ImageClient()->SetGuardZoneEnable(0, true);
    const tZoneOverlay& overlay = m_window->ZoneOverlays()[0];
    QTRY_VERIFY2_WITH_TIMEOUT(overlay.enabled && overlay.rangeStart == 300 && overlay.rangeEnd == 600,
                              "guard zone 1 in the overlay table", 30000);
    tQCustomFrame* ppi = m_window->TabPPI()->Frame();
    auto pixelAt = [ppi](const QImage& shot, double metres, double degrees) {
        int x = 0;
        int y = 0;
        ppi->PolarToPixel(metres / ppi->MetresPerSample(), degrees, x, y);
        return shot.pixelColor(x, y);
    };
    const QImage before = ppi->grab().toImage();
    m_window->ZoneOverlays()[0].enabled = 0;
    const QImage without = ppi->grab().toImage();
    m_window->ZoneOverlays()[0].enabled = 1;
    // Inside the zone the yellow fill lies over the video: more red and green
    // than blue; outside it nothing changes.
    const QColor inside = pixelAt(before, 450, 350);
    QVERIFY2(inside.red() > inside.blue() + 30, qPrintable(inside.name()));
    QCOMPARE(pixelAt(before, 450, 90), pixelAt(without, 450, 90));
    QVERIFY(pixelAt(before, 450, 10) != pixelAt(without, 450, 10) || pixelAt(before, 450, 10).red() > 60);
}

QTEST_MAIN(tst_PicturesE2E)
#include "tst_pictures_e2e.moc"
