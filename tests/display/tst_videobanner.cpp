// Each picture tells what it shows: any video state but live dims the picture
// and writes the state across it; live tracked targets are not drawn over a
// replay; a cleared picture keeps nothing of the old radar, trails included.
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "display/tVideoBanner.h"
#include "display/tVideoState.h"
#include "ui_GUIDemo.h"
#include "PictureTestSupport.h"

#include <QImage>
#include <QtTest>

using namespace PictureTest;
using Vesmar::RadarSDK::tTarget;

namespace {

struct tPictures
{
    tPictures()
    {
        tm.MotionTimer().stop();
        tm.SetRange(18520);
        // Own ship known to lie still: no remark about its motion on the picture.
        tm.OwnShip().Update(0, 1, 0, 1, 0, 0, 0);
        tm.MotionStep(0.1);
        for (tTabBaseSpokes* tab : All()) {
            tab->Frame()->resize(500, 500);
            // Lays the page out now, before there is a picture to clear or rescale.
            tab->Frame()->grab();
        }
    }
    QVector<tTabBaseSpokes*> All() { return {&bscan, &ppi, &tm}; }
    // One revolution of spokes, every sample `value`, over 1 NM, into the
    // pictures given (all three by default).
    void Revolution(unsigned value, QVector<tTabBaseSpokes*> tabs = {})
    {
        if (tabs.isEmpty())
            tabs = All();
        for (unsigned a = 0; a < 4096; a += 2) {
            const t9174Spoke spoke = MakeSpoke(a, value, 1024, 926, 1000);
            for (tTabBaseSpokes* tab : tabs)
                tab->ProcessSpoke(&spoke);
        }
    }
    tForm form;
    tTabBScan bscan{&form.ui, &form.window, &form.zones};
    tTabPPI ppi{&form.ui, &form.window, &form.zones};
    tTabPPITM tm{&form.ui, &form.window, &form.zones};
};

int Lit(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
    return count;
}

tTargetPtr Target(int32_t id, uint32_t range_m, uint32_t bearing_ddeg)
{
    tTargetPtr t(new tTarget{});
    t->valid = 1;
    t->serverID = id;
    t->state = 0;
    t->range_m = range_m;
    t->bearing_ddeg = bearing_ddeg;
    return t;
}

QImage PictureOf(tTabBaseSpokes* tab)
{
    if (auto* b = qobject_cast<tTabBScan*>(tab))
        return *b->Picture();
    if (auto* p = qobject_cast<tTabPPI*>(tab))
        return *p->Picture();
    auto* t = qobject_cast<tTabPPITM*>(tab);
    return *t->TrueImage();
}

} // namespace

class tst_VideoBanner : public QObject
{
    Q_OBJECT
private slots:
    void eachStateOnEachPicture_data();
    void eachStateOnEachPicture();
    void saidEvenBeforeThereIsAPicture();
    void targetsHiddenOverAReplay();
    void clearedPicturesKeepNothing();
};

void tst_VideoBanner::eachStateOnEachPicture_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<eVideoState>("state");
    const char* names[] = {"B-scan", "PPI", "true motion"};
    for (int p = 0; p < 3; ++p) {
        for (eVideoState s : {eVideoState::Standby, eVideoState::Off, eVideoState::NoVideo, eVideoState::Replay,
                              eVideoState::Disconnected, eVideoState::Live}) {
            const QString text = s == eVideoState::Live ? QStringLiteral("live") : tVideoState::Text(s);
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(names[p], text))) << p << s;
        }
    }
}

void tst_VideoBanner::eachStateOnEachPicture()
{
    QFETCH(int, picture);
    QFETCH(eVideoState, state);
    tPictures pictures;
    tTabBaseSpokes* tab = pictures.All()[picture];
    pictures.Revolution(12, {tab});
    const QImage live = tab->Frame()->grab().toImage();
    QCOMPARE(BannerPixels(live), 0);

    tab->SetVideoState(state);
    QCOMPARE(tab->Frame()->VideoState(), state);
    const QImage shot = tab->Frame()->grab().toImage();
    // A point of echo well away from the words: dimmed unless live.
    const QPoint echo(shot.width() / 2, shot.height() / 5);
    QVERIFY2(live.pixelColor(echo).lightness() > 40, qPrintable(live.pixelColor(echo).name()));
    if (state == eVideoState::Live) {
        QCOMPARE(BannerPixels(shot), 0);
        QCOMPARE(shot.pixelColor(echo), live.pixelColor(echo));
    } else {
        QVERIFY2(BannerPixels(shot) > 200, qPrintable(QString::number(BannerPixels(shot))));
        QVERIFY2(shot.pixelColor(echo).lightness() < live.pixelColor(echo).lightness() / 2,
                 qPrintable(shot.pixelColor(echo).name() + " " + live.pixelColor(echo).name()));
    }
    // Back to live: the picture is itself again.
    tab->SetVideoState(eVideoState::Live);
    QCOMPARE(tab->Frame()->grab().toImage().pixelColor(echo), live.pixelColor(echo));
}

void tst_VideoBanner::saidEvenBeforeThereIsAPicture()
{
    tPictures pictures;
    for (tTabBaseSpokes* tab : pictures.All()) {
        QVERIFY(!tab->Frame()->Image());
        QCOMPARE(BannerPixels(tab->Frame()->grab().toImage()), 0);
        tab->SetVideoState(eVideoState::Disconnected);
        QVERIFY(BannerPixels(tab->Frame()->grab().toImage()) > 200);
    }
}

void tst_VideoBanner::targetsHiddenOverAReplay()
{
    tPictures pictures;
    pictures.Revolution(0);
    for (tTabBaseSpokes* tab : pictures.All()) {
        tQCustomFrame* frame = tab->Frame();
        int x = 0;
        int y = 0;
        frame->grab();
        frame->PolarToPixel(1000 / frame->MetresPerSample(), 135, x, y);
        // The symbol is a ring round the target: look at the square it lies in.
        const QRect around(x - 16, y - 16, 33, 33);
        auto markAt = [&](eVideoState state) {
            tab->SetVideoState(state);
            frame->ClearTrackedTargets();
            const QImage without = frame->grab().toImage().copy(around);
            tab->UpdateTarget(Target(5, 1000, 1350));
            return frame->grab().toImage().copy(around) != without;
        };
        QVERIFY(markAt(eVideoState::Live));
        QVERIFY(markAt(eVideoState::Standby));
        QVERIFY(!markAt(eVideoState::Replay));
        QVERIFY(frame->TrackedTargets().contains(5)); // kept, only not drawn
        QVERIFY(markAt(eVideoState::Live));
    }
}

void tst_VideoBanner::clearedPicturesKeepNothing()
{
    tPictures pictures;
    pictures.Revolution(12);
    for (tTabBaseSpokes* tab : pictures.All())
        QVERIFY(Lit(PictureOf(tab)) > 100000);
    for (tTabBaseSpokes* tab : pictures.All()) {
        tab->ClearPicture();
        QCOMPARE(Lit(PictureOf(tab)), 0);
    }
    QCOMPARE(Lit(*pictures.tm.RelativeImage()), 0);
    // The next radar's sea is empty: no trail of the old echoes comes back.
    pictures.Revolution(0);
    for (tTabBaseSpokes* tab : pictures.All())
        QCOMPARE(Lit(PictureOf(tab)), 0);
    QCOMPARE(Lit(*pictures.tm.RelativeImage()), 0);
}

QTEST_MAIN(tst_VideoBanner)
#include "tst_videobanner.moc"
