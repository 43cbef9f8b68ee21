// The PPI as painted: scaled once per new part of the picture and kept
// between paints. Whatever was drawn and painted in whatever steps, the
// painted picture is the whole picture scaled afresh; and what the repaint
// timer's partial paints leave on the screen is what a whole paint shows.
#include "display/tOperatorLayer.h"
#include "display/tScaledPicture.h"
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "PictureTestSupport.h"

#include <QGuiApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <random>

using namespace PictureTest;

namespace {

// Counts the paints a widget gets, and those that cover less than all of it.
class tPaintCounter : public QObject
{
public:
    explicit tPaintCounter(QWidget* widget, const QRect& picture = QRect())
        : m_widget(widget), m_picture(picture)
    {
        widget->installEventFilter(this);
    }
    int paints = 0;
    int partial = 0;
    int wholePicture = 0; // paints that covered all of `picture`

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            ++paints;
            const QRegion& region = static_cast<QPaintEvent*>(event)->region();
            partial += region != QRegion(m_widget->rect());
            wholePicture += !m_picture.isEmpty() && (QRegion(m_picture) - region).isEmpty();
        }
        return false;
    }

private:
    QWidget* m_widget;
    QRect m_picture;
};

// The whole picture scaled to `size` by the same pixel rule.
QImage scaledAfresh(const QImage& source, const QSize& size)
{
    QImage out(size, source.format());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            out.setPixel(x, y, source.pixel(tScaledPicture::SourceIndex(x, source.width(), size.width()),
                                            tScaledPicture::SourceIndex(y, source.height(), size.height())));
    return out;
}

} // namespace

class tst_ScaledPicture : public QObject
{
    Q_OBJECT
private slots:
    void onlyMarkedPartsAreScaledAgain();
    void ppiPaintsWhatWasDrawn();
    void partialPaintsLeaveTheWholePicture_data();
    void partialPaintsLeaveTheWholePicture();
    void overlayChangesPaintThePictureWhole_data();
    void overlayChangesPaintThePictureWhole();
};

void tst_ScaledPicture::onlyMarkedPartsAreScaledAgain()
{
    QImage source(2048, 2048, QImage::Format_RGB32);
    source.fill(0xFF000000u);
    tScaledPicture picture;
    const QSize size(700, 700);
    QCOMPARE(picture.Refresh(&source, size), scaledAfresh(source, size));
    QVERIFY(!picture.Changed());

    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        const QRect part(int(random() % 2000), int(random() % 2000), 1 + int(random() % 300), 1 + int(random() % 300));
        {
            QMutexLocker locker(&ImageMutex());
            for (int y = part.top(); y <= qMin(part.bottom(), 2047); ++y)
                for (int x = part.left(); x <= qMin(part.right(), 2047); ++x)
                    source.setPixel(x, y, 0xFF000000u | random());
            picture.MarkChanged(part);
        }
        QVERIFY(picture.Changed());
        QCOMPARE(picture.Refresh(&source, size), scaledAfresh(source, size));
    }
    // Unmarked changes stay out until the size changes: only marked parts are
    // copied out of the picture.
    source.setPixel(0, 0, 0xFFFFFFFFu);
    QVERIFY(picture.Refresh(&source, size).pixel(0, 0) != 0xFFFFFFFFu);
    QCOMPARE(picture.Refresh(&source, QSize(500, 400)), scaledAfresh(source, QSize(500, 400)));
}

void tst_ScaledPicture::ppiPaintsWhatWasDrawn()
{
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    tQPPIFrame* frame = ppi.PPIFrame();
    frame->resize(640, 640);
    // The bare picture: rings and own ship are drawn over it.
    frame->OperatorLayer()->SetShown(false);
    // Spokes round a turn and a half, with values changing, painted every
    // few spokes as the repaint timer would; some bearings skipped.
    int painted = 0;
    for (int i = 0; i < 3000; i += 1 + (i % 97 == 0 ? 40 : 0)) {
        const t9174Spoke spoke = MakeSpoke(unsigned(i * 2) & 4095u, 5 + unsigned(i / 300) % 11);
        ppi.ProcessSpoke(&spoke);
        if (i % 37 == 0) {
            frame->grab();
            ++painted;
        }
    }
    QVERIFY(painted > 20);
    const QImage shot = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int side = qMin(frame->width(), frame->height());
    const QImage shown = shot.copy((frame->width() - side) / 2, (frame->height() - side) / 2, side, side);
    QMutexLocker locker(&ImageMutex());
    QCOMPARE(shown, scaledAfresh(*ppi.Picture(), QSize(side, side)).convertToFormat(QImage::Format_RGB32));
}

void tst_ScaledPicture::partialPaintsLeaveTheWholePicture_data()
{
    QTest::addColumn<QString>("picture");
    // With the operator's layer, the screen is compared with the whole frame
    // painted afresh: rings, scale and range lines must stay over the
    // picture wherever a paint of the sweep's wedge went.
    QTest::addColumn<bool>("layer");
    QTest::newRow("PPI") << "PPI" << false;
    QTest::newRow("B-scan") << "B-scan" << false;
    QTest::newRow("PPI TM, head up") << "TM" << false;
    QTest::newRow("PPI TM, north up, turning") << "TM north up" << false;
    QTest::newRow("PPI, rings and scale") << "PPI" << true;
    QTest::newRow("B-scan, range lines") << "B-scan" << true;
}

void tst_ScaledPicture::partialPaintsLeaveTheWholePicture()
{
    QFETCH(QString, picture);
    QFETCH(bool, layer);
    const bool bscan = picture == "B-scan";
    const bool tm = picture.startsWith("TM");
    const bool turning = picture == "TM north up";
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    tTabBScan bscanTab(&form.ui, &form.window, &form.zones);
    tTabPPITM tmTab(&form.ui, &form.window, &form.zones);
    tTabBaseSpokes* tab = bscan ? static_cast<tTabBaseSpokes*>(&bscanTab)
                                : tm ? static_cast<tTabBaseSpokes*>(&tmTab) : &ppi;
    tQCustomFrame* frame = tab->Frame();
    // In a window of its own, so that what the paints left on the screen can
    // be read back.
    frame->OperatorLayer()->SetShown(layer);
    frame->setParent(nullptr);
    frame->resize(520, 400);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    // Where the picture is shown, and the whole picture drawn there afresh
    // from the image (not by painting the frame: a paint of the frame would
    // bring its kept picture up to date, the thing under test).
    const int side = qMin(frame->width(), frame->height());
    const QRect shown = bscan || tm ? frame->rect()
                                    : QRect((frame->width() - side) / 2, (frame->height() - side) / 2, side, side);
    // The true-motion frame marks own ship and notes that it is held still
    // over its picture, out of the operator's layer: both are left out.
    auto unmarked = [&](QImage image) {
        if (tm) {
            QPainter painter(&image);
            painter.fillRect(0, 0, image.width(), 32, Qt::black);
            painter.fillRect(image.width() / 2 - 8, image.height() / 2 - 8, 17, 17, Qt::black);
        }
        return image;
    };
    auto onScreen = [&] {
        return unmarked(QGuiApplication::primaryScreen()->grabWindow(frame->winId()).toImage().convertToFormat(
            QImage::Format_RGB32).copy(shown));
    };
    auto afresh = [&] {
        if (layer)
            return frame->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(shown);
        if (tm) {
            // Own ship's part of the picture, one pixel per pixel.
            QMutexLocker locker(&ImageMutex());
            const QImage* image = tmTab.TMFrame()->Image();
            return unmarked(image->copy((image->width() - shown.width()) / 2, (image->height() - shown.height()) / 2,
                                        shown.width(), shown.height()).convertToFormat(QImage::Format_RGB32));
        }
        if (!bscan) {
            QMutexLocker locker(&ImageMutex());
            return scaledAfresh(*ppi.Picture(), shown.size()).convertToFormat(QImage::Format_RGB32);
        }
        return scaledAfresh(bscanTab.Picture()->copy(), shown.size()).convertToFormat(QImage::Format_RGB32);
    };
    auto tick = [tab] { QMetaObject::invokeMethod(tab, "Timer_timeout", Qt::DirectConnection); };

    // A turn and a half in steps of a timer's worth of spokes, the values
    // changing; half of each step arrives after the timer asked for its
    // paint and before the paint. Those are brought up to date by that
    // paint outside its region: the next tick paints them, though nothing
    // new is marked by then.
    unsigned azimuth = 0;
    auto spokes = [&](int count) {
        for (int i = 0; i < count; ++i, azimuth += 2) {
            // Turning to starboard, four degrees a tick: far beyond any
            // ship, so that a wedge taken at one heading would miss.
            const int heading = turning ? int(azimuth / 2) : -1;
            const t9174Spoke spoke = MakeSpoke(azimuth & 4095u, 3 + (azimuth / 700) % 13, 1024, 100, 1000, heading);
            tab->ProcessSpoke(&spoke);
        }
    };
    spokes(1);
    if (tm)
        tmTab.SetRange(2000); // the spokes' 200 m
    if (turning)
        QVERIFY(Choose(frame, "Orientation/North Up"));
    tick();
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(), afresh(), 20000);
    tPaintCounter counter(frame);
    for (int step = 0; step < 60; ++step) {
        spokes(25);
        tick();
        spokes(25);
        const int before = counter.paints;
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > before, 20000); // the paint the tick asked for
        tick();
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), afresh(), 20000);
    }
    QVERIFY2(counter.partial > 60, qPrintable(QString::number(counter.partial)));
    delete frame;
}

void tst_ScaledPicture::overlayChangesPaintThePictureWhole_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("target report") << "target";
    QTest::newRow("zone in alarm") << "zone";
    QTest::newRow("EBL/VRM placed") << "ebl";
    QTest::newRow("heading") << "heading";
}

void tst_ScaledPicture::overlayChangesPaintThePictureWhole()
{
    QFETCH(QString, change);
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    tQPPIFrame* frame = ppi.PPIFrame();
    frame->setParent(nullptr);
    frame->resize(520, 400);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    for (unsigned azimuth = 0; azimuth < 4096; azimuth += 2) {
        const t9174Spoke spoke = MakeSpoke(azimuth, 9);
        ppi.ProcessSpoke(&spoke);
    }
    tPaintCounter counter(frame, frame->PictureArea());
    // Ticks and their paints; the picture no longer changes.
    auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            QMetaObject::invokeMethod(&ppi, "Timer_timeout", Qt::DirectConnection);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    // Settled: the new picture painted, the overlay as it is looked at.
    ticks(10);
    const int settled = counter.wholePicture;
    ticks(10);
    QCOMPARE(counter.wholePicture, settled);

    if (change == "target") {
        tTargetPtr target(new Vesmar::RadarSDK::tTarget{});
        target->valid = 1;
        target->serverID = 7;
        target->state = 1;
        target->range_m = 200;
        target->bearing_ddeg = 450;
        ppi.UpdateTarget(target);
    } else if (change == "zone") {
        SetGuardZoneOverlay(form.zones, 0, true, 100, 300, 90, 40);
        form.zones[0].alarm = 1;
    } else if (change == "ebl") {
        frame->OperatorLayer()->PlaceEblVrm(0, QPoint(300, 150));
    } else if (change == "heading") {
        const t9174Spoke spoke = MakeSpoke(0, 9, 1024, 100, 1000, 1024);
        ppi.ProcessSpoke(&spoke);
    }
    // Looked at every fifth tick; a flashing zone changes every half second.
    ticks(10);
    if (change == "zone")
        QTRY_VERIFY_WITH_TIMEOUT((ticks(1), counter.wholePicture >= settled + 2), 20000);
    if (change == "nothing")
        QCOMPARE(counter.wholePicture, settled);
    else
        QVERIFY2(counter.wholePicture > settled, qPrintable(change));
    delete frame;
}

QTEST_MAIN(tst_ScaledPicture)
#include "tst_scaledpicture.moc"
