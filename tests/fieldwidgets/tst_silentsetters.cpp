/*
 * Checks that the setters change a control without letting a signal out, and that setting a spin
 * box carries its slider along. The partner is found by name below the spin box's parent: spinGain
 * goes with sliderGain. The first test connects a panel by name, puts spies on the controls and
 * requires both to stay silent until a control is changed in the ordinary way. The others check
 * the scaling of floating-point values to slider steps and the cases where no partner is found.
 */
#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/SilentSetters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

class tPanel : public QObject
{
    Q_OBJECT
public:
    QStringList calls;

public slots:
    void Gain_valueChanged(int v) { calls << QStringLiteral("Gain_valueChanged %1").arg(v); }
    void Doppler_valueChanged(double v) { calls << QStringLiteral("Doppler_valueChanged %1").arg(v); }
    void Mode_currentIndexChanged(int i) { calls << QStringLiteral("Mode_currentIndexChanged %1").arg(i); }
    void AntiClutter_clicked(bool b) { calls << QStringLiteral("AntiClutter_clicked %1").arg(b ? "true" : "false"); }
};

template <typename T>
T* Add(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Every signal a control or its slider could send, so that a setter that lets
// any of them through is caught even where no panel slot listens.
struct tSpies
{
    std::vector<std::unique_ptr<QSignalSpy>> spies;

    void Watch(QObject* object)
    {
        // The meta-object lists inherited methods as well, so signals of the base classes are
        // watched without naming them here.
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // These two come from QObject and tell nothing about a value. The "2" put before the
            // signature below is the mark the SIGNAL() macro adds, which QSignalSpy expects.
            if (method.methodType() == QMetaMethod::Signal && method.name() != "destroyed"
                && method.name() != "objectNameChanged")
                spies.push_back(std::make_unique<QSignalSpy>(object, QByteArray("2") + method.methodSignature()));
        }
    }
    // Returns signatures instead of a count, so a failed comparison shows which signal got
    // through.
    QStringList Fired() const
    {
        QStringList fired;
        for (const auto& spy : spies)
            if (!spy->isEmpty())
                fired << QString::fromLatin1(spy->signal());
        return fired;
    }
};

} // namespace

class tst_SilentSetters : public QObject
{
    Q_OBJECT
private slots:
    void settersNeverReachASlot();
    void doubleSpinValueMovesSlider_data();
    void doubleSpinValueMovesSlider();
    void partnerLookup();
};

void tst_SilentSetters::settersNeverReachASlot()
{
    QWidget page;
    auto* frame = Add<QFrame>(&page, "frameInner");
    auto* spin = Add<QSpinBox>(&page, "spinGain");
    auto* slider = Add<QSlider>(frame, "sliderGain"); // below the spin box's parent, not beside it
    auto* dspin = Add<QDoubleSpinBox>(&page, "spinDoppler");
    auto* dslider = Add<QSlider>(&page, "sliderDoppler");
    auto* check = Add<QCheckBox>(&page, "checkAntiClutter");
    auto* combo = Add<QComboBox>(&page, "comboMode");
    combo->addItems({"a", "b", "c"});
    // A range other than 0..100, so the later check proves that SetSpinRange() set it.
    dslider->setRange(-5, 50);
    tPanel panel;
    ConnectByName(true, &panel, &page);
    tSpies spies;
    // Watching starts after the items and ranges are set up, so the signals of that setup are not
    // counted.
    for (QObject* o : std::initializer_list<QObject*>{spin, slider, dspin, dslider, check, combo})
        spies.Watch(o);

    SetSpinValue(spin, 42);
    QCOMPARE(spin->value(), 42);
    QCOMPARE(slider->value(), 42);

    // The value 42 lies above the new maximum and is pulled down to 20 in both controls. That
    // change would normally emit valueChanged and must be silent as well.
    SetSpinRange(spin, 10, 20);
    QCOMPARE(spin->minimum(), 10);
    QCOMPARE(spin->maximum(), 20);
    QCOMPARE(slider->minimum(), 10);
    QCOMPARE(slider->maximum(), 20);

    // The slider of a floating-point pair always spans 0..100.
    SetSpinRange(dspin, 0.0, 20.0);
    QCOMPARE(dspin->minimum(), 0.0);
    QCOMPARE(dspin->maximum(), 20.0);
    QCOMPARE(dslider->minimum(), 0);
    QCOMPARE(dslider->maximum(), 100);

    // 10 is half of 0..20, so the slider goes to step 50 of its 0..100.
    SetSpinValue(dspin, 10.0);
    QCOMPARE(dspin->value(), 10.0);
    QCOMPARE(dslider->value(), 50);

    SetCheckedSilently(check, true);
    QVERIFY(check->isChecked());
    SetComboIndexSilently(combo, 2);
    QCOMPARE(combo->currentIndex(), 2);

    QCOMPARE(spies.Fired(), QStringList{});
    QCOMPARE(panel.calls, QStringList{});

    // Signals are back on afterwards.
    spin->setValue(15);
    check->click();
    QCOMPARE(panel.calls, (QStringList{"Gain_valueChanged 15", "AntiClutter_clicked false"}));
}

void tst_SilentSetters::doubleSpinValueMovesSlider_data()
{
    QTest::addColumn<double>("d0");
    QTest::addColumn<double>("d1");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("sliderOut");
    // Half of the slider's 90 steps is 45, added to its minimum of 10.
    QTest::newRow("midpoint") << 0.0 << 20.0 << 10.0 << 55;
    QTest::newRow("truncated") << 0.0 << 7.0 << 1.0 << 22; // 22.86 on a 10..100 slider
    // A range of no width has no fraction to compute; the slider goes to its minimum.
    QTest::newRow("empty spin range") << 3.0 << 3.0 << 3.0 << 10;
    // Scaled as it stands, 1e12 would be about 9e13 steps, more than an int holds. The slider must
    // end at its maximum.
    QTest::newRow("far beyond int range") << 0.0 << 1.0 << 1e12 << 100;
}

void tst_SilentSetters::doubleSpinValueMovesSlider()
{
    QFETCH(double, d0);
    QFETCH(double, d1);
    QFETCH(double, value);
    QFETCH(int, sliderOut);
    QWidget page;
    auto* spin = Add<QDoubleSpinBox>(&page, "spinDoppler");
    auto* slider = Add<QSlider>(&page, "sliderDoppler");
    spin->setRange(d0, d1);
    slider->setRange(10, 100);
    // None of the expected results is 77, so a slider that was never moved fails.
    slider->setValue(77);
    SetSpinValue(spin, value);
    QCOMPARE(slider->value(), sliderOut);
}

void tst_SilentSetters::partnerLookup()
{
    QWidget page;
    // The capital S breaks the match with "spin". The spin box itself is still set, while the
    // slider keeps its default 0 and 99.
    auto* wrongCase = Add<QSpinBox>(&page, "SpinRain");
    auto* slider = Add<QSlider>(&page, "sliderRain");
    SetSpinValue(wrongCase, 30);
    SetSpinRange(wrongCase, 5, 40);
    QCOMPARE(wrongCase->value(), 30);
    QCOMPARE(slider->value(), 0);
    QCOMPARE(slider->maximum(), 99);

    // The name is right, but without a parent there is nowhere to look for a slider.
    QSpinBox orphan;
    orphan.setObjectName("spinRain");
    SetSpinValue(&orphan, 12);
    QCOMPARE(orphan.value(), 12);
    QCOMPARE(slider->value(), 0);
}

QTEST_MAIN(tst_SilentSetters)
#include "tst_silentsetters.moc"
