// True motion against the simulated harbour: with own ship's real speed and
// course entered on the Navigation page, an island stays where it is on the
// true-motion picture (within a pixel a minute) while own ship sails on.
#include "display/tTabPPITM.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "display/PictureTestSupport.h"
#include "TestDataRoot.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QtTest>

#include <cmath>

namespace {

using PictureTest::Choose;

// Centroid of the echo pixels of the true-motion picture within `half`
// pixels of `around`; the count of them in `pixels`.
QPointF Centroid(tTabPPITM* tm, QPointF around, int half, int& pixels)
{
    QMutexLocker locker(&ImageMutex());
    const QImage& image = *tm->TrueImage();
    double sx = 0;
    double sy = 0;
    pixels = 0;
    for (int y = int(around.y()) - half; y <= int(around.y()) + half; ++y)
        for (int x = int(around.x()) - half; x <= int(around.x()) + half; ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) > 40) {
                sx += x;
                sy += y;
                ++pixels;
            }
    return pixels ? QPointF(sx / pixels, sy / pixels) : around;
}

// The mean centroid over a few revolutions, so that one revolution's noise
// does not decide.
QPointF SteadyCentroid(tTabPPITM* tm, QPointF around, int half)
{
    QPointF sum;
    const int samples = 4;
    for (int i = 0; i < samples; ++i) {
        int pixels = 0;
        sum += Centroid(tm, around, half, pixels);
        if (pixels < 50)
            qWarning("only %d echo pixels near (%.0f, %.0f)", pixels, around.x(), around.y());
        QTest::qWait(1300);
    }
    return sum / samples;
}

} // namespace

class tst_TrueMotionE2E : public QObject
{
    Q_OBJECT
private slots:
    void anIslandStaysPut();
};

void tst_TrueMotionE2E::anIslandStaysPut()
{
    QElapsedTimer sailing; // own ship sails from the moment the simulated world starts
    sailing.start();
    TestDataRoot root;
    useScenario(root.path() + "/scenario.txt", "radar serial=SIMR-0001 model=V4 streams=1 warmup=1 rpm=48\n"
                                               "discovery delay=0.05\n");
    root.writeConfig("tolvik_radar=\n");
    GUIDemo window;
    window.resize(1000, 900);
    Ui::GUIDemo* ui = window.Form();
    ui->tabs->setCurrentWidget(ui->tabPPITM);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(ui->_comboMultiRadarSelect->count() > 0, 10000);
    QCOMPARE(answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); }).value(0), QStringLiteral("<none>"));
    ui->checkScannerPower->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 20000);
    ui->comboScannerRange->setCurrentIndex(ui->comboScannerRange->findText("1.5 Nm"));
    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Transmit"), 20000);
    tTabPPITM* tm = window.TabPPITM();
    QTRY_VERIFY_WITH_TIMEOUT(tm->TrueImage() != nullptr, 20000);
    const int side = qMin(tm->Frame()->width(), tm->Frame()->height());
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(tm->TMFrame()->MetresPerPixel() - 2778.0 / (side * 0.5)) < 1e-3, 20000);
    QVERIFY(Choose(tm->Frame(), "Orientation/North Up"));
    QVERIFY(Choose(tm->Frame(), "Motion/True"));
    QVERIFY(tm->TMFrame()->OwnShipStill());

    // Own ship of the harbour: 6 knots (3.1 m/s) over ground, course 16.
    QWidget* navigation = ui->tabNavigation;
    navigation->findChild<QComboBox*>("comboNav1Speed")->setCurrentIndex(1);
    navigation->findChild<QDoubleSpinBox*>("spinNav1Speed")->setValue(3.1);
    navigation->findChild<QComboBox*>("comboNav1Direction")->setCurrentIndex(1);
    navigation->findChild<QDoubleSpinBox*>("spinNav1Direction")->setValue(16.0);
    navigation->findChild<QDoubleSpinBox*>("spinNav1SendHz")->setValue(0.0);
    navigation->findChild<QPushButton*>("pushNav1Send")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!tm->TMFrame()->OwnShipStill(), 5000);
    QTest::qWait(4000); // a few revolutions drawn from own ship's sailing place

    // FlatRock, 150 m across, lies 1100 m west and 1900 m north of own ship's
    // start; own ship has sailed since the world began.
    const double r = tm->TMFrame()->MetresPerPixel();
    const double sailed = sailing.elapsed() / 1000.0 * 6 * 1852.0 / 3600.0;
    const double east = -1100 - sailed * std::sin(16 * M_PI / 180);
    const double north = 1900 - sailed * std::cos(16 * M_PI / 180);
    const QPointF predicted = QPointF(tm->TrueImage()->width() / 2, tm->TrueImage()->height() / 2) + tm->Offset()
                              + QPointF(east / r, -north / r);
    int pixels = 0;
    const QPointF found = Centroid(tm, predicted, 40, pixels);
    QVERIFY2(pixels >= 50, qPrintable(QString("%1 echo pixels").arg(pixels)));
    const QPoint offsetBefore = tm->Offset();
    const QPointF before = SteadyCentroid(tm, found, 30);

    QTest::qWait(55000);
    const QPointF after = SteadyCentroid(tm, found, 30);
    const QPointF moved = after - before;
    const double drift = std::hypot(moved.x(), moved.y());
    qInfo("island drift %.2f px (%.2f, %.2f) while own ship moved from (%d, %d) to (%d, %d)", drift, moved.x(),
          moved.y(), offsetBefore.x(), offsetBefore.y(), tm->Offset().x(), tm->Offset().y());
    // Own ship did sail across the picture meanwhile.
    QVERIFY2(tm->Offset() != offsetBefore, "own ship stood still");
    QVERIFY2(drift <= 1.0, qPrintable(QString("the island moved %1 px (%2, %3) in a minute")
                                          .arg(drift)
                                          .arg(moved.x())
                                          .arg(moved.y())));
}

QTEST_MAIN(tst_TrueMotionE2E)
#include "tst_truemotion_e2e.moc"
