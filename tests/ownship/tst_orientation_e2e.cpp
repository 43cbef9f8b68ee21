// The pictures' orientation and true motion end to end with real parts: the
// simulated ship's sensors send NMEA 0183 to Debian's gpsd, the main window
// takes own ship from gpsd, and the simulated radar's spokes carry no heading
// of their own, so only the sensors' heading can turn the picture. Own ship
// heads 90 degrees at 10 knots; an island and a buoy lie still where the
// chart puts them.
#include "../display/PictureTestSupport.h"
#include "../radarlink/GuiTestSupport.h"
#include "GpsdRunner.h"
#include "TestDataRoot.h"
#include "alarms/MonotonicClock.h"
#include "display/OverlayGeometry.h"
#include "display/tDataStrip.h"
#include "display/tOperatorLayer.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "ownship/tGpsdClient.h"
#include "ownship/tOwnShipSource.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"

#include <QImage>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace PictureTest;

namespace {

constexpr double kLat0 = 57.62;
constexpr double kLon0 = 11.70;
constexpr double kPi = 3.14159265358979323846;
// The chart: metres east and north of own ship's start.
const QPointF kIsland(300, -600);
const QPointF kBuoy(0, 500);

// Own ship now, in metres east and north of its start, as gpsd says.
bool OwnShipAt(QPointF& at)
{
    const tOwnShipView view = tOwnShipSource::instance().View(SteadyClock()());
    if (!view.lat_deg || !view.lon_deg)
        return false;
    at = QPointF((*view.lon_deg - kLon0) * 111120.0 * std::cos(kLat0 * kPi / 180.0), (*view.lat_deg - kLat0) * 111120.0);
    return true;
}

double AngleBetween(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

// The picture alone, without the operator's layer.
QImage BarePicture(tQCustomFrame* frame)
{
    frame->OperatorLayer()->SetShown(false);
    const QImage shot = frame->grab().toImage();
    frame->OperatorLayer()->SetShown(true);
    return shot;
}

// Echo pixels (bright, not trails) of the picture.
bool Echo(const QImage& shot, int x, int y)
{
    return shot.pixelColor(x, y).red() >= 120;
}

struct tLanded
{
    int pixels = 0;
    double screen_deg = 0; // clockwise from straight up, about own ship
    QString text;
};

// Where the island's echo lies on a plan picture: the mean direction of the
// echo pixels between its near shore and its middle, within 30 degrees of
// where `expected_deg` puts it.
tLanded Island(tQCustomFrame* frame, double range_m, double expected_deg)
{
    tLanded landed;
    OverlayGeometry::tPlanGeometry geometry;
    if (!frame->PlanGeometry(geometry) || geometry.pixelsPerMetre <= 0)
        return landed;
    const QImage shot = BarePicture(frame);
    double sx = 0;
    double sy = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const double dx = x - geometry.ownShip.x();
            const double dy = geometry.ownShip.y() - y;
            const double metres = std::hypot(dx, dy) / geometry.pixelsPerMetre;
            if (metres < range_m - 120 || metres > range_m + 20 || !Echo(shot, x, y))
                continue;
            const double at = OverlayGeometry::Normalised(std::atan2(dx, dy) * 180 / kPi);
            if (AngleBetween(at, expected_deg) > 30)
                continue;
            sx += dx;
            sy += dy;
            ++landed.pixels;
        }
    }
    landed.screen_deg = OverlayGeometry::Normalised(std::atan2(sx, sy) * 180 / kPi);
    landed.text = QStringLiteral("%1 pixels at %2 degrees, expected %3").arg(landed.pixels).arg(landed.screen_deg).arg(expected_deg);
    return landed;
}

} // namespace

class tst_OrientationE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void northUpPutsTheIslandWhereTheChartSays();
    void trueMotionKeepsLandStill();
    void sensorsSilentNoHeading();
    void cleanupTestCase();

private:
    // Waits until the island lands where `orientation` puts it, seen from
    // where own ship is now; the last look says where it was.
    bool IslandLandsFor(tQCustomFrame* frame, const QString& orientation, tLanded& last);

    TestDataRoot* m_root = nullptr;
    GpsdRunner* m_gpsd = nullptr;
    GUIDemo* m_window = nullptr;
};

void tst_OrientationE2E::initTestCase()
{
    m_root = new TestDataRoot;
    m_gpsd = new GpsdRunner;
    QVERIFY(m_gpsd->Start());
    useScenario(m_root->path() + "/scenario.txt",
                "radar serial=SIMR-0001 model=V4 streams=1 warmup=1 rpm=48 range=926 heading=off\n"
                "discovery delay=0.05\n"
                "sensors nmea=" + QByteArray::number(m_gpsd->UdpPort()) + " ais=" +
                    QByteArray::number(m_gpsd->AisPort()) + "\n"
                "ownship heading=90 course=90 speed=10 lat=57.62 lon=11.70\n"
                "island name=Rock x=300 y=-600 radius=80 sides=9 shape=2\n"
                "buoy name=Mark x=0 y=500 size=8\n");
    m_root->writeConfig("tolvik_radar=\ngpsd_host=127.0.0.1\ngpsd_port=" + QByteArray::number(m_gpsd->TcpPort()) + "\n");

    m_window = new GUIDemo;
    m_window->resize(1200, 950);
    m_window->show();
    Ui::GUIDemo* ui = m_window->Form();
    QVERIFY2(connectAndTransmit(ui), qPrintable(ui->editScannerState->text()));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Gpsd()->State(), tGpsdClient::eState::Connected, 30000);
}

bool tst_OrientationE2E::IslandLandsFor(tQCustomFrame* frame, const QString& orientation, tLanded& last)
{
    return QTest::qWaitFor(
        [&] {
            QPointF own;
            if (!OwnShipAt(own))
                return false;
            const QPointF d = kIsland - own;
            const double true_deg = OverlayGeometry::Normalised(std::atan2(d.x(), d.y()) * 180 / kPi);
            // Heading up the bow (90 degrees) is up.
            const double expected = orientation == QLatin1String("North Up") ? true_deg
                                                                             : OverlayGeometry::Normalised(true_deg - 90.0);
            last = Island(frame, std::hypot(d.x(), d.y()), expected);
            return last.pixels > 30 && AngleBetween(last.screen_deg, expected) < 5.0;
        },
        30000);
}

void tst_OrientationE2E::northUpPutsTheIslandWhereTheChartSays()
{
    Ui::GUIDemo* ui = m_window->Form();
    ui->tabs->setCurrentWidget(ui->tabPPI);
    tTabPPI* ppi = m_window->TabPPI();
    tQCustomFrame* frame = ppi->Frame();

    // The spokes carry no heading: the heading the picture has is gpsd's.
    QVERIFY2(QTest::qWaitFor([&] { return frame->HeadingKnown() && AngleBetween(frame->Heading(), 90.0) < 0.5; }, 30000),
             qPrintable(QStringLiteral("heading %1, known %2").arg(frame->Heading()).arg(frame->HeadingKnown())));

    for (const QString& orientation : {QStringLiteral("North Up"), QStringLiteral("Heading Up")}) {
        QVERIFY(Choose(frame, "Orientation/" + orientation));
        tLanded last;
        QVERIFY2(IslandLandsFor(frame, orientation, last), qPrintable(orientation + ": " + last.text));
        const QString mode = orientation == QLatin1String("North Up") ? QStringLiteral("NORTH UP  RM")
                                                                      : QStringLiteral("HEAD UP  RM");
        QTRY_COMPARE_WITH_TIMEOUT(ppi->DataStrip()->ModeText(), mode, 5000);
    }
}

void tst_OrientationE2E::trueMotionKeepsLandStill()
{
    Ui::GUIDemo* ui = m_window->Form();
    ui->tabs->setCurrentWidget(ui->tabPPITM);
    tTabPPITM* tm = m_window->TabPPITM();
    tQPPITMFrame* frame = tm->TMFrame();
    QVERIFY(Choose(frame, "Orientation/North Up"));
    QVERIFY(Choose(frame, "Motion/True"));
    // Sailing by gpsd's course and speed.
    QTRY_VERIFY_WITH_TIMEOUT(!frame->OwnShipStill(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(tm->DataStrip()->ModeText(), QStringLiteral("NORTH UP  TM"), 10000);

    // The buoy's echo: the middle of the echo pixels about where the chart
    // puts it, seen from own ship's place on the screen now.
    auto buoy = [&](QPointF& centre, QPointF& ownShip) {
        OverlayGeometry::tPlanGeometry geometry;
        QPointF own;
        if (!frame->PlanGeometry(geometry) || geometry.pixelsPerMetre <= 0 || !OwnShipAt(own))
            return 0;
        ownShip = geometry.ownShip;
        const QPointF d = (kBuoy - own) * geometry.pixelsPerMetre;
        const QPointF expected(ownShip.x() + d.x(), ownShip.y() - d.y());
        const QImage shot = BarePicture(frame);
        double sx = 0;
        double sy = 0;
        int count = 0;
        // Close about it: the fewer specks of noise, the steadier the middle.
        for (int y = int(expected.y()) - 20; y <= int(expected.y()) + 20; ++y)
            for (int x = int(expected.x()) - 20; x <= int(expected.x()) + 20; ++x)
                if (shot.rect().contains(x, y) && Echo(shot, x, y)) {
                    sx += x;
                    sy += y;
                    ++count;
                }
        if (count > 0)
            centre = QPointF(sx / count, sy / count);
        return count;
    };
    QPointF first;
    QPointF firstOwn;
    QVERIFY(QTest::qWaitFor([&] { return buoy(first, firstOwn) > 5; }, 20000));

    // While own ship sails 25 pixels east across the picture the buoy stays
    // where it is: where the looks find it while own ship is near its start
    // and near its end (the middle of each lot, as a look may catch the
    // sweep half across the echo, or a speck of noise beside it).
    QVector<double> startX, startY, endX, endY;
    QPointF at;
    QPointF own = firstOwn;
    const bool sailed = QTest::qWaitFor(
        [&] {
            if (buoy(at, own) <= 5)
                return false;
            const double sailed_px = own.x() - firstOwn.x();
            if (sailed_px <= 5) {
                startX << at.x();
                startY << at.y();
            } else if (sailed_px >= 20) {
                endX << at.x();
                endY << at.y();
            }
            return sailed_px >= 25;
        },
        60000);
    auto middle = [](QVector<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v[v.size() / 2];
    };
    const QPointF atStart(middle(startX), middle(startY));
    const QPointF atEnd(middle(endX), middle(endY));
    const QString said = QStringLiteral("own ship from (%1, %2) to (%3, %4); buoy at (%5, %6) then (%7, %8), %9 and %10 looks")
                             .arg(firstOwn.x()).arg(firstOwn.y()).arg(own.x()).arg(own.y())
                             .arg(atStart.x()).arg(atStart.y()).arg(atEnd.x()).arg(atEnd.y())
                             .arg(startX.size()).arg(endX.size());
    QVERIFY2(sailed, qPrintable(said));
    QVERIFY2(std::fabs(own.y() - firstOwn.y()) <= 3, qPrintable(said));
    QVERIFY2(startX.size() >= 3 && endX.size() >= 3, qPrintable(said));
    QVERIFY2(std::hypot(atEnd.x() - atStart.x(), atEnd.y() - atStart.y()) <= 3.0, qPrintable(said));
    qInfo("%s", qPrintable(said));
}

void tst_OrientationE2E::sensorsSilentNoHeading()
{
    // gpsd gone and the spokes without a heading: north up cannot be drawn,
    // the picture is head up and the strip says why.
    Ui::GUIDemo* ui = m_window->Form();
    ui->tabs->setCurrentWidget(ui->tabPPI);
    tTabPPI* ppi = m_window->TabPPI();
    tQCustomFrame* frame = ppi->Frame();
    QVERIFY(Choose(frame, "Orientation/North Up"));
    QTRY_COMPARE_WITH_TIMEOUT(ppi->DataStrip()->ModeText(), QStringLiteral("NORTH UP  RM"), 5000);
    m_gpsd->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(ppi->DataStrip()->ModeText(), QStringLiteral("HEAD UP  NO HDG  RM"), 15000);
    QVERIFY(!frame->HeadingKnown());
    QCOMPARE(frame->PictureRotation(), 0.0);
    OverlayGeometry::tPlanGeometry geometry;
    QVERIFY(frame->PlanGeometry(geometry));
    QVERIFY(!geometry.northUp);
}

void tst_OrientationE2E::cleanupTestCase()
{
    delete m_window;
    delete m_gpsd;
    delete m_root;
}

QTEST_MAIN(tst_OrientationE2E)
#include "tst_orientation_e2e.moc"
