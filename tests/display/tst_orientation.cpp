// Head up, north up and course up on the PPI and the true-motion PPI: where
// an echo of known bearing from the bow lands on the screen for each
// orientation and heading (the sensors', the radar's, none), and what the
// data strip says, "NO HDG" and "NO COG" when the picture cannot be turned.
#include "display/OverlayGeometry.h"
#include "display/tDataStrip.h"
#include "display/tOperatorLayer.h"
#include "display/tOwnShipMotion.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "PictureTestSupport.h"

#include <QImage>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace PictureTest;

namespace {

// The echo: 60 degrees from the bow, samples 600 to 615 of 1024.
constexpr double kEchoRelative_deg = 60.0;
constexpr unsigned kEchoFirst = 600;
constexpr unsigned kEchoLast = 615;
// Spokes of 1024 samples over 200 m (range factor 100, multiplier 1000).
constexpr double kMetresPerSample = 200.0 / 1024.0;
constexpr int kSide = 600;

t9174Spoke EchoSpoke(unsigned azimuth, int heading4096)
{
    t9174Spoke spoke = MakeSpoke(azimuth, 0, 1024, 100, 1000, heading4096);
    for (unsigned i = kEchoFirst; i <= kEchoLast; ++i)
        spoke.samples[i / 2] |= uint8_t(15u << ((i & 1u) * 4));
    return spoke;
}

// Where the bright pixels lie at `radius` (within 15 pixels) about `centre`:
// their mean direction, clockwise from straight up, and how many there are.
int EchoAt(const QImage& shot, QPointF centre, double radius, double& screen_deg)
{
    double sx = 0;
    double sy = 0;
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const double dx = x - centre.x();
            const double dy = y - centre.y();
            if (std::fabs(std::hypot(dx, dy) - radius) > 15.0)
                continue;
            // Echoes, not trails (which stay dim red) nor the dark sea.
            if (shot.pixelColor(x, y).red() < 120)
                continue;
            const double n = std::hypot(dx, dy);
            sx += dx / n;
            sy += -dy / n;
            ++count;
        }
    }
    screen_deg = OverlayGeometry::Normalised(std::atan2(sx, sy) * 180.0 / M_PI);
    return count;
}

double AngleBetween(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

} // namespace

class tst_Orientation : public QObject
{
    Q_OBJECT
private slots:
    void echoLandsAndStripSays_data();
    void echoLandsAndStripSays();
    void turnedPictureStaysPutWhileTheShipTurns();
    void zonesTurnWithTheBow();
};

void tst_Orientation::echoLandsAndStripSays_data()
{
    QTest::addColumn<bool>("trueMotion"); // the PPI TM, else the PPI
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<int>("spokeHeading"); // degrees; -1: the spokes carry none
    QTest::addColumn<double>("sensorHeading"); // -1: none fresh
    QTest::addColumn<double>("course"); // -1: none known
    QTest::addColumn<double>("screen"); // where the echo lands, clockwise from up
    QTest::addColumn<QString>("strip");

    const double r = kEchoRelative_deg;
    QTest::newRow("PPI head up") << false << "Heading Up" << 90 << -1.0 << -1.0 << r << "HEAD UP  RM";
    QTest::newRow("PPI north up, radar's heading") << false << "North Up" << 90 << -1.0 << -1.0 << r + 90
                                                   << "NORTH UP  RM";
    QTest::newRow("PPI north up, sensors' heading first") << false << "North Up" << 90 << 200.0 << -1.0
                                                          << r + 200 - 360 << "NORTH UP  RM";
    QTest::newRow("PPI north up, sensors' heading alone") << false << "North Up" << -1 << 30.0 << -1.0 << r + 30
                                                          << "NORTH UP  RM";
    QTest::newRow("PPI north up, no heading") << false << "North Up" << -1 << -1.0 << -1.0 << r
                                              << "HEAD UP  NO HDG  RM";
    QTest::newRow("PPI course up") << false << "Course Up" << 90 << -1.0 << 100.0 << r + 90 - 100
                                   << "COURSE UP  RM";
    QTest::newRow("PPI course up, no course") << false << "Course Up" << 90 << -1.0 << -1.0 << r
                                              << "HEAD UP  NO COG  RM";
    QTest::newRow("PPI course up, no heading") << false << "Course Up" << -1 << -1.0 << 100.0 << r
                                               << "HEAD UP  NO HDG  RM";
    QTest::newRow("TM head up") << true << "Heading Up" << 90 << -1.0 << -1.0 << r << "HEAD UP  RM";
    QTest::newRow("TM north up, radar's heading") << true << "North Up" << 90 << -1.0 << -1.0 << r + 90
                                                  << "NORTH UP  RM";
    QTest::newRow("TM north up, sensors' heading first") << true << "North Up" << 90 << 200.0 << -1.0
                                                         << r + 200 - 360 << "NORTH UP  RM";
    QTest::newRow("TM north up, no heading") << true << "North Up" << -1 << -1.0 << -1.0 << r
                                             << "HEAD UP  NO HDG  RM";
    QTest::newRow("TM course up") << true << "Course Up" << 90 << -1.0 << 100.0 << r + 90 - 100
                                  << "COURSE UP  RM";
    QTest::newRow("TM course up, no course") << true << "Course Up" << 90 << -1.0 << -1.0 << r
                                             << "HEAD UP  NO COG  RM";
}

void tst_Orientation::echoLandsAndStripSays()
{
    QFETCH(bool, trueMotion);
    QFETCH(QString, orientation);
    QFETCH(int, spokeHeading);
    QFETCH(double, sensorHeading);
    QFETCH(double, course);
    QFETCH(double, screen);
    QFETCH(QString, strip);

    tForm form;
    std::unique_ptr<tTabBaseSpokes> tab;
    tTabPPITM* tm = nullptr;
    tTabPPI* ppi = nullptr;
    if (trueMotion) {
        tm = new tTabPPITM(&form.ui, &form.window, &form.zones);
        tm->MotionTimer().stop();
        tab.reset(tm);
    } else {
        ppi = new tTabPPI(&form.ui, &form.window, &form.zones);
        tab.reset(ppi);
    }
    tQCustomFrame* frame = tab->Frame();
    frame->setParent(nullptr); // out of the page's layout: exactly square
    frame->resize(kSide, kSide);
    const int heading4096 = spokeHeading < 0 ? -1 : spokeHeading * 4096 / 360;
    const t9174Spoke first = MakeSpoke(0, 0, 1024, 100, 1000, heading4096);
    tab->ProcessSpoke(&first);
    if (tm)
        tm->SetRange(2000); // 200 m to the nearer edge: 2/3 m a pixel
    frame->grab(); // laid out once: the true-motion page clears its pictures at the first resize

    if (sensorHeading >= 0)
        tab->SetSensorHeading(sensorHeading);
    // Own ship lies still on the given course (speed 0, course over ground).
    tOwnShipMotion own;
    if (course >= 0)
        own.Update(0, 1, 0, 1, uint32_t(std::lround(course * 10)), 0, 0);
    if (tm) {
        tm->OwnShip() = own;
        tm->MotionStep(0.0);
    } else {
        ppi->SetOwnShip(own);
    }
    QVERIFY(Choose(frame, "Orientation/" + orientation));
    QVERIFY(Checked(frame, "Orientation/" + orientation));

    const unsigned echo = unsigned(std::lround(kEchoRelative_deg * 4096 / 360));
    for (unsigned a = echo - 12; a <= echo + 12; a += 2) {
        const t9174Spoke spoke = EchoSpoke(a, heading4096);
        tab->ProcessSpoke(&spoke);
    }

    // The strip says how the picture is drawn (composed at a whole paint).
    frame->grab();
    QCOMPARE(tab->DataStrip()->ModeText(), strip);

    // The bare picture: the echo where the orientation puts it.
    frame->OperatorLayer()->SetShown(false);
    const QImage shot = frame->grab().toImage();
    const QPointF ownShip(kSide / 2, kSide / 2);
    const double sample = (kEchoFirst + kEchoLast) / 2.0;
    const double radius = tm ? sample * kMetresPerSample / (200.0 / (kSide / 2)) : sample * kSide / 2048.0;
    double landed = 0;
    const int pixels = EchoAt(shot, ownShip, radius, landed);
    QVERIFY2(pixels > 20, qPrintable(QString::number(pixels)));
    QVERIFY2(AngleBetween(landed, screen) < 1.5, qPrintable(QStringLiteral("at %1, expected %2").arg(landed).arg(screen)));

    // The cursor on the echo reads its bearing from the bow, and the true
    // bearing with the heading the picture has.
    const double a = screen * M_PI / 180.0;
    frame->OperatorLayer()->SetCursor(QPoint(int(std::lround(ownShip.x() + std::sin(a) * radius)),
                                             int(std::lround(ownShip.y() - std::cos(a) * radius))),
                                      true);
    OverlayGeometry::tPolarReading reading;
    QVERIFY(frame->OperatorLayer()->CursorReading(reading));
    QVERIFY2(AngleBetween(reading.relative_deg, kEchoRelative_deg) < 0.5, qPrintable(QString::number(reading.relative_deg)));
    if (sensorHeading >= 0 || spokeHeading >= 0) {
        const double heading = sensorHeading >= 0 ? sensorHeading : spokeHeading;
        QVERIFY2(AngleBetween(reading.true_deg, kEchoRelative_deg + heading) < 0.5,
                 qPrintable(QString::number(reading.true_deg)));
    }
}

void tst_Orientation::turnedPictureStaysPutWhileTheShipTurns()
{
    // North up, a fixed echo at true bearing 150: the ship turns from 90 to
    // 120 between two sweeps over it, and the echo is drawn in the same place
    // both times. Head up, the same echo moves 30 degrees to port.
    for (const bool northUp : {true, false}) {
        tForm form;
        tTabPPI ppi(&form.ui, &form.window, &form.zones);
        tQCustomFrame* frame = ppi.Frame();
        frame->setParent(nullptr);
        frame->resize(kSide, kSide);
        const t9174Spoke first = MakeSpoke(0, 0, 1024, 100, 1000, 0);
        ppi.ProcessSpoke(&first);
        QVERIFY(Choose(frame, northUp ? "Orientation/North Up" : "Orientation/Heading Up"));
        frame->OperatorLayer()->SetShown(false);
        const double radius = (kEchoFirst + kEchoLast) / 2.0 * kSide / 2048.0;
        double landed[2] = {0, 0};
        const int headings[2] = {90, 120};
        for (int k = 0; k < 2; ++k) {
            ppi.ClearPicture();
            const int heading4096 = headings[k] * 4096 / 360;
            const unsigned echo = unsigned(std::lround((150.0 - headings[k]) * 4096 / 360));
            for (unsigned a = echo - 12; a <= echo + 12; a += 2) {
                const t9174Spoke spoke = EchoSpoke(a, heading4096);
                ppi.ProcessSpoke(&spoke);
            }
            QVERIFY(EchoAt(frame->grab().toImage(), QPointF(kSide / 2, kSide / 2), radius, landed[k]) > 20);
        }
        if (northUp) {
            QVERIFY2(AngleBetween(landed[0], 150.0) < 1.5 && AngleBetween(landed[1], 150.0) < 1.5,
                     qPrintable(QStringLiteral("%1, %2").arg(landed[0]).arg(landed[1])));
        } else {
            QVERIFY2(AngleBetween(landed[0], 60.0) < 1.5 && AngleBetween(landed[1], 30.0) < 1.5,
                     qPrintable(QStringLiteral("%1, %2").arg(landed[0]).arg(landed[1])));
        }
    }
}

void tst_Orientation::zonesTurnWithTheBow()
{
    // A guard zone 0 to 30 degrees from the bow, 80 to 160 m: head up it
    // lies at 15 degrees on the screen; north up with the bow at 90, at 105.
    for (const bool northUp : {false, true}) {
        tForm form;
        form.zones[0].enabled = 1;
        form.zones[0].rangeStart = 80;
        form.zones[0].rangeEnd = 160;
        form.zones[0].startAngle = 0;
        form.zones[0].endAngle = 30;
        form.zones[0].fill = QColor(200, 0, 0);
        form.zones[0].outline = QColor(200, 0, 0);
        tTabPPI ppi(&form.ui, &form.window, &form.zones);
        tQCustomFrame* frame = ppi.Frame();
        frame->setParent(nullptr);
        frame->resize(kSide, kSide);
        const t9174Spoke spoke = MakeSpoke(0, 0, 1024, 100, 1000, 1024);
        ppi.ProcessSpoke(&spoke);
        if (northUp)
            QVERIFY(Choose(frame, "Orientation/North Up"));
        frame->OperatorLayer()->SetShown(false);
        const QImage shot = frame->grab().toImage();
        // 120 m of the picture's 200 m: 180 of its 300 pixels.
        auto shaded = [&](double screen_deg) {
            const double a = screen_deg * M_PI / 180.0;
            const QPoint p(int(std::lround(kSide / 2 + std::sin(a) * 180)), int(std::lround(kSide / 2 - std::cos(a) * 180)));
            return shot.pixelColor(p).red() > 100;
        };
        QCOMPARE(shaded(15), !northUp);
        QCOMPARE(shaded(105), northUp);
    }
}

QTEST_MAIN(tst_Orientation)
#include "tst_orientation.moc"
