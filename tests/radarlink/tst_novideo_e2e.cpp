// A radar that transmits but whose spokes never arrive (the simulated radar
// drops every one): after two rotation periods every picture says "NO VIDEO",
// and the loss is signalled for the alarms.
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "display/tVideoBanner.h"
#include "display/tVideoState.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TestDataRoot.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

// Drives the whole main window through one session: connect, power on, transmit, and back to
// standby. The scanner state text shows how far the radar has come, and each step waits for it
// before the next click. Meanwhile the video state goes from Standby to NoVideo and back, and its
// signal reports the loss once with true and its end once with false. In between, each of the
// three pictures is grabbed and searched for the banner.
class tst_NoVideoE2E : public QObject
{
    Q_OBJECT
private slots:
    void transmittingWithoutSpokes();
};

void tst_NoVideoE2E::transmittingWithoutSpokes()
{
    TestDataRoot root;
    // At 48 rpm a rotation takes 60 / 48 = 1.25 s, so two periods are 2.5 s, well inside the 30 s
    // allowed for NoVideo.
    useScenario(root.path() + "/scenario.txt", "radar serial=SIMR-0001 model=V4 streams=1 warmup=1 rpm=48\n"
                                               "discovery delay=0.05\n"
                                               "fault spokes drop=1\n");
    root.writeConfig("tolvik_radar=\n");
    GUIDemo window;
    window.resize(900, 800);
    window.show();
    Ui::GUIDemo* ui = window.Form();
    QTRY_VERIFY_WITH_TIMEOUT(ui->_comboMultiRadarSelect->count() > 0, 10000);
    // The spy is attached before connecting, so a false alarm on the way to standby would be
    // counted too.
    QSignalSpy lost(window.VideoState(), &tVideoState::NoVideoChanged);
    QCOMPARE(answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); }).value(0), QStringLiteral("<none>"));
    ui->checkScannerPower->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 20000);
    QCOMPARE(window.VideoState()->State(), eVideoState::Standby);
    QVERIFY(lost.isEmpty());
    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Transmit"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(window.VideoState()->State(), eVideoState::NoVideo, 30000);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.first().at(0).toBool(), true);
    for (tTabBaseSpokes* tab : QVector<tTabBaseSpokes*>{window.TabBScan(), window.TabPPI(), window.TabPPITM()}) {
        // The page that holds the frame is found by its parent and brought to the front before the
        // grab.
        for (QWidget* page : {ui->tabBScan, ui->tabPPI, ui->tabPPITM})
            if (tab->Frame()->parentWidget() == page)
                ui->tabs->setCurrentWidget(page);
        QCOMPARE(tab->Frame()->VideoState(), eVideoState::NoVideo);
        // Pixels of an RGB32 image read back with full alpha, as QColor::rgb() gives it, so the
        // two can be compared for equality.
        const QImage shot = tab->Frame()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int banner = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                banner += shot.pixel(x, y) == tVideoBanner::TextColour().rgb() ? 1 : 0;
        // Blended edge pixels of the letters do not match the exact colour; more than 200 that do
        // are taken as the text.
        QVERIFY2(banner > 200, qPrintable(QString::number(banner)));
    }
    // Standing by ends the loss: the radar was told to stop.
    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.VideoState()->State(), eVideoState::Standby, 20000);
    QCOMPARE(lost.count(), 2);
    QCOMPARE(lost.last().at(0).toBool(), false);
}

QTEST_MAIN(tst_NoVideoE2E)
#include "tst_novideo_e2e.moc"
