// The operator's layer against the simulated radar through the main window:
// the cursor over the anchored bulker reads the scenario's range and bearing
// in the data strip, and an EBL/VRM laid on it is still there in a new window.
#include "display/tDataStrip.h"
#include "display/tOperatorLayer.h"
#include "display/tQPPIFrame.h"
#include "display/tTabPPI.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TestDataRoot.h"

#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

namespace {

// The bulker at anchor where the harbour approach has her, seen from a
// stopped own ship heading 015.
constexpr double kBulkerEast = -2800;
constexpr double kBulkerNorth = 1500;
constexpr double kHeading = 15;

double BearingError(double a, double b)
{
    return std::fmod(a - b + 540.0, 360.0) - 180.0;
}

} // namespace

class tst_OverlayE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cursorOverTheAnchoredBulker();
    void eblVrmSurvivesANewWindow();
    void cleanupTestCase();

private:
    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
};

void tst_OverlayE2E::initTestCase()
{
    m_root = new TestDataRoot;
    useScenario(m_root->path() + "/scenario.txt",
                "radar serial=SIMR-0001 model=V6D streams=1 warmup=1 rpm=48\n"
                "discovery delay=0.05\n"
                "ownship heading=15 speed=0\n"
                "target name=AnchoredBulker x=-2800 y=1500 course=240 speed=0 size=180\n");
    m_root->writeConfig("tolvik_radar=\n");
    m_window = new GUIDemo;
    m_window->resize(1000, 900);
    m_window->Form()->tabs->setCurrentWidget(m_window->Form()->tabPPI);
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->Form()->_comboMultiRadarSelect->count() > 0, 10000);
}

void tst_OverlayE2E::cleanupTestCase()
{
    delete m_window;
    delete m_root;
}

void tst_OverlayE2E::cursorOverTheAnchoredBulker()
{
    Ui::GUIDemo* ui = m_window->Form();
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    ui->checkScannerPower->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Standby"), 20000);
    ui->checkScannerTransmit->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui->editScannerState->text(), QStringLiteral("Transmit"), 20000);
    ui->comboScannerRange->setCurrentIndex(ui->comboScannerRange->findText("2 Nm"));
    tQCustomFrame* ppi = m_window->TabPPI()->Frame();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->TabPPI()->Picture() && qAbs(ppi->RangeMetres() - 3704) < 10, 20000);
    const double mps = ppi->MetresPerSample();
    // A picture pixel a sample: the readout is as fine as the radar's.
    ppi->setParent(nullptr);
    ppi->resize(2048, 2048);

    // The bulker's echo: the bright pixels round where the scenario puts her,
    // once two revolutions at this range have been drawn.
    const double range = std::hypot(kBulkerEast, kBulkerNorth);
    const double trueBearing = std::fmod(std::atan2(kBulkerEast, kBulkerNorth) * 180 / M_PI + 360, 360);
    const double relative = trueBearing - kHeading;
    // Waits for the echo to be drawn: a revolution at this range takes 1.25 s,
    // more on a loaded machine.
    double sumX = 0;
    double sumY = 0;
    int count = 0;
    auto findEcho = [&] {
        sumX = sumY = 0;
        count = 0;
        QMutexLocker locker(&ImageMutex());
        const QImage* picture = m_window->TabPPI()->Picture();
        const double sample = range / mps;
        const double a = relative * M_PI / 180;
        const QPointF centre(1024 + std::sin(a) * sample, 1024 - std::cos(a) * sample);
        const int window = int(200 / mps);
        for (int y = int(centre.y()) - window; y <= int(centre.y()) + window; ++y)
            for (int x = int(centre.x()) - window; x <= int(centre.x()) + window; ++x)
                if (qGray(picture->pixel(x, y)) > 128) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
        return count > 20;
    };
    QTRY_VERIFY_WITH_TIMEOUT(findEcho(), 60000);
    // One more revolution, so the whole echo is of this range.
    QTest::qWait(60000 / 48 + 250);
    QVERIFY2(findEcho(), qPrintable(QStringLiteral("echo pixels near the bulker: %1").arg(count)));
    const QPoint echo(int(std::lround(sumX / count)), int(std::lround(sumY / count)));

    // The operator puts the cursor there and reads the data strip.
    QMouseEvent move(QEvent::MouseMove, QPointF(echo), ppi->mapToGlobal(echo), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(ppi, &move);
    tDataStrip* strip = ui->tabPPI->findChild<tDataStrip*>();
    QVERIFY(strip);
    const QString text = strip->CursorText();
    const QRegularExpression pattern(QStringLiteral("^CURSOR ([0-9.]+) NM  ([0-9.]+)°T  ([0-9.]+)°R$"));
    const QRegularExpressionMatch match = pattern.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    const double readRange = match.captured(1).toDouble() * 1852.0;
    const double readTrue = match.captured(2).toDouble();
    const double readRelative = match.captured(3).toDouble();
    // Within one sample of the scenario's range (and the readout's rounding
    // to a thousandth of a mile), within half a degree of its bearing.
    const double expected = range;
    const QString report = QStringLiteral("%1: %2 m (expected %3, a sample %4 m), %5 T (expected %6), %7 R")
                               .arg(text)
                               .arg(readRange)
                               .arg(expected)
                               .arg(mps)
                               .arg(readTrue)
                               .arg(trueBearing)
                               .arg(readRelative);
    qInfo().noquote() << report;
    QVERIFY2(qAbs(readRange - expected) <= mps + 1.852 / 2, qPrintable(report));
    QVERIFY2(qAbs(BearingError(readTrue, trueBearing)) <= 0.5, qPrintable(report));
    QVERIFY2(qAbs(BearingError(readRelative, relative)) <= 0.5, qPrintable(report));

    // An EBL/VRM laid on her from the menu reads the same.
    QMenu menu;
    QVERIFY(ppi->BuildContextMenu(menu));
    QAction* here = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == QStringLiteral("EBL/VRM 1 here"))
            here = a;
    QVERIFY(here);
    ppi->ContextMenuChosen(here, echo);
    QVERIFY2(strip->EblVrmText(0).endsWith(text.mid(QStringLiteral("CURSOR ").size())),
             qPrintable(strip->EblVrmText(0)));
}

void tst_OverlayE2E::eblVrmSurvivesANewWindow()
{
    const tEblVrm::tMarker laid = m_window->TabPPI()->Frame()->OperatorLayer()->EblVrm().Marker(0);
    QVERIFY(laid.visible);
    delete m_window;
    m_window = nullptr;
    QVERIFY(QFile::exists(m_root->dataDir() + QStringLiteral("overlay.ini")));
    m_window = new GUIDemo;
    tOperatorLayer* layer = m_window->TabPPI()->Frame()->OperatorLayer();
    QMenu menu;
    layer->AddMenuActions(menu); // the picture's settings are read when first needed
    const tEblVrm::tMarker again = layer->EblVrm().Marker(0);
    QVERIFY(again.visible);
    QCOMPARE(again.range_m, laid.range_m);
    QCOMPARE(again.true_deg, laid.true_deg);
    QVERIFY(!layer->EblVrm().Marker(1).visible);
}

QTEST_MAIN(tst_OverlayE2E)
#include "tst_overlay_e2e.moc"
