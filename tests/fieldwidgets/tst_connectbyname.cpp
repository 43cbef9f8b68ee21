/*
 * Checks the wiring of form controls to panel slots by object name, and the pairing of spin boxes
 * with sliders. A page of named controls is built, ConnectByName joins it to a panel that logs its
 * slot calls, the controls are operated as a user would, and the log is compared. Each wiring test
 * then disconnects and operates the controls again, expecting no effect. The scaling connector and
 * ConnectOrDisconnect are also tested directly, without a page.
 */
#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/ConnectOrDisconnect.h"
#include "fieldwidgets/tQDoubleIntConnector.h"
#include "fieldwidgets/tQIntConnector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Slots a panel inherits: the combo-box rule must not see them.
class tPanelBase : public QObject
{
    Q_OBJECT
public:
    // Slot calls in the order they arrive, with their arguments. Comparing the whole list also
    // catches doubled, extra or misordered calls.
    QStringList calls;

public slots:
    void Inherited_currentIndexChanged(int i) { calls << QStringLiteral("Inherited_currentIndexChanged %1").arg(i); }
    void Inherited_activated(int i) { calls << QStringLiteral("Inherited_activated %1").arg(i); }
};

// A slot is the control's name without its type prefix, plus the signal: spinGain reaches
// Gain_valueChanged, comboGain reaches Gain_currentIndexChanged. The two share a stem and must not
// trigger each other's slot.
class tPanel : public tPanelBase
{
    Q_OBJECT
public slots:
    void Gain_valueChanged(int v) { calls << QStringLiteral("Gain_valueChanged %1").arg(v); }
    // Would be reached by a row control if row names were not skipped.
    void TZRangeStart_1_valueChanged(int v) { calls << QStringLiteral("TZRangeStart_1_valueChanged %1").arg(v); }
    void Doppler_valueChanged(double v) { calls << QStringLiteral("Doppler_valueChanged %1").arg(v); }
    void Gain_currentIndexChanged(int i) { calls << QStringLiteral("Gain_currentIndexChanged %1").arg(i); }
    void HSCraftMode_activated(int i) { calls << QStringLiteral("HSCraftMode_activated %1").arg(i); }
    void Both_currentIndexChanged(int i) { calls << QStringLiteral("Both_currentIndexChanged %1").arg(i); }
    void Both_activated(int i) { calls << QStringLiteral("Both_activated %1").arg(i); }
    void AntiClutter_clicked(bool b) { calls << QStringLiteral("AntiClutter_clicked %1").arg(b ? "true" : "false"); }
    void QueryAll_clicked(bool b) { calls << QStringLiteral("QueryAll_clicked %1").arg(b ? "true" : "false"); }
    // Matches pushTZSend_2 by name, yet must stay silent because numbered row controls are
    // skipped.
    void TZSend_2_clicked(bool b) { calls << QStringLiteral("TZSend_2_clicked %1").arg(b ? "true" : "false"); }
};

// The parent owns the new control, so destroying the page frees it. The object name is what the
// wiring searches for, so it must be set before ConnectByName runs.
template <typename T>
T* Add(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A page as the form builds it, with part of it inside a nested frame: the
// wiring must search below the container, not only its direct children.
std::unique_ptr<QWidget> MakePage()
{
    auto page = std::make_unique<QWidget>();
    auto* frame = Add<QFrame>(page.get(), "frameInner");
    Add<QSpinBox>(page.get(), "spinGain");
    // 0 to 99 is also the default range of QSpinBox, so values pass between the pair unclamped.
    Add<QSlider>(frame, "sliderGain")->setRange(0, 99);
    Add<QSpinBox>(page.get(), "spinTZRangeStart_1");
    Add<QSpinBox>(page.get(), "SpinGain");
    Add<QDoubleSpinBox>(frame, "spinDoppler");
    Add<QSlider>(page.get(), "sliderDoppler");
    Add<QDoubleSpinBox>(page.get(), "spinTZBearing_1");
    Add<QSlider>(page.get(), "sliderTZBearing_1");
    // Three items, since the test presses Down twice: 0 to 1 while wired, 1 to 2 after
    // disconnecting. With two items the second press would emit nothing and prove nothing.
    for (const char* name : {"comboGain", "comboHSCraftMode", "comboBoth", "comboInherited"})
        Add<QComboBox>(page.get(), name)->addItems({"a", "b", "c"});
    Add<QCheckBox>(page.get(), "checkAntiClutter");
    Add<QPushButton>(frame, "pushQueryAll");
    Add<QPushButton>(page.get(), "pushTZSend_2");
    return page;
}

// What a user would do to the control, producing its signals.
void Operate(QWidget* control)
{
    // Steps are relative to the current value, so a second call changes the control again and
    // really emits its signal.
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(spin->value() + 7);
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(control))
        dspin->setValue(dspin->value() + 2.5);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        QTest::keyClick(combo, Qt::Key_Down); // emits currentIndexChanged, then activated
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->click();
    else
        QFAIL("unexpected control class");
}

// Setting the position while the slider is held down emits sliderMoved as a mouse drag does; a
// plain setValue would not.
void DragSlider(QSlider* slider, int position)
{
    slider->setSliderDown(true);
    slider->setSliderPosition(position);
    slider->setSliderDown(false);
}

} // namespace

class tst_ConnectByName : public QObject
{
    Q_OBJECT
private slots:
    void controlReachesItsSlot_data();
    void controlReachesItsSlot();
    void spinBoxAndSliderFollowEachOther();
    void doubleSpinBoxAndSliderThroughConnector();
    void connectorScaling_data();
    void connectorScaling();
    void connectOrDisconnect();
};

void tst_ConnectByName::controlReachesItsSlot_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("spin box") << "spinGain" << QStringList{"Gain_valueChanged 7"};
    QTest::newRow("row spin box _1") << "spinTZRangeStart_1" << QStringList{};
    QTest::newRow("prefix is case-sensitive") << "SpinGain" << QStringList{};
    QTest::newRow("double spin box") << "spinDoppler" << QStringList{"Doppler_valueChanged 2.5"};
    QTest::newRow("combo, currentIndexChanged slot only") << "comboGain" << QStringList{"Gain_currentIndexChanged 1"};
    QTest::newRow("combo, activated slot only") << "comboHSCraftMode" << QStringList{"HSCraftMode_activated 1"};
    // Both slots run for one key press, in the order the combo box emits its signals.
    QTest::newRow("combo, both slots") << "comboBoth"
                                       << QStringList{"Both_currentIndexChanged 1", "Both_activated 1"};
    QTest::newRow("combo, slots only in base class") << "comboInherited" << QStringList{};
    QTest::newRow("check box") << "checkAntiClutter" << QStringList{"AntiClutter_clicked true"};
    // A push button that is not checkable always reports false, whereas the check box above
    // toggles to true.
    QTest::newRow("push button in nested frame") << "pushQueryAll" << QStringList{"QueryAll_clicked false"};
    QTest::newRow("row push button _2") << "pushTZSend_2" << QStringList{};
}

void tst_ConnectByName::controlReachesItsSlot()
{
    QFETCH(QString, control);
    QFETCH(QStringList, expected);
    auto page = MakePage();
    tPanel panel;
    auto* widget = page->findChild<QWidget*>(control);
    QVERIFY(widget);

    ConnectByName(true, &panel, page.get());
    Operate(widget);
    QCOMPARE(panel.calls, expected);

    // The log accumulates, so it is emptied before checking that the disconnected control adds
    // nothing.
    panel.calls.clear();
    ConnectByName(false, &panel, page.get());
    Operate(widget);
    QCOMPARE(panel.calls, QStringList{});
}

void tst_ConnectByName::spinBoxAndSliderFollowEachOther()
{
    auto page = MakePage();
    tPanel panel;
    auto* spin = page->findChild<QSpinBox*>("spinGain");
    auto* slider = page->findChild<QSlider*>("sliderGain");
    ConnectByName(true, &panel, page.get());

    DragSlider(slider, 30);
    QCOMPARE(spin->value(), 30);
    // Exactly one call: the spin box reports the new value once, with no echo from the slider.
    QCOMPARE(panel.calls, QStringList{"Gain_valueChanged 30"});

    spin->setValue(60);
    QCOMPARE(slider->value(), 60);

    // Keyboard and page steps on the slider reach the spin box, and through
    // it the panel: the pair never shows two values.
    panel.calls.clear();
    // The default page step is 10, so 60 becomes 70; the Up key then adds a single step of 1.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(slider->value(), 70);
    QCOMPARE(spin->value(), 70);
    QTest::keyClick(slider, Qt::Key_Up);
    QCOMPARE(spin->value(), 71);
    QCOMPARE(panel.calls, (QStringList{"Gain_valueChanged 70", "Gain_valueChanged 71"}));

    // A slider narrower than its spin box neither clamps the spin box's value
    // nor sends its own clamped one.
    slider->setRange(0, 80);
    panel.calls.clear();
    spin->setValue(95);
    QCOMPARE(spin->value(), 95);
    QCOMPARE(panel.calls, QStringList{"Gain_valueChanged 95"});

    ConnectByName(false, &panel, page.get());
    // Checked with no event loop in between, so the connector must be gone when ConnectByName
    // returns; deletion deferred to the loop would fail here.
    QVERIFY(slider->findChildren<tQIntConnector*>().isEmpty());
    DragSlider(slider, 10);
    QCOMPARE(spin->value(), 95);
    spin->setValue(40);
    QCOMPARE(slider->value(), 10);
}

void tst_ConnectByName::doubleSpinBoxAndSliderThroughConnector()
{
    auto page = MakePage();
    tPanel panel;
    auto* spin = page->findChild<QDoubleSpinBox*>("spinDoppler");
    auto* slider = page->findChild<QSlider*>("sliderDoppler");
    ConnectByName(true, &panel, page.get());

    const auto connectors = slider->findChildren<tQDoubleIntConnector*>();
    QCOMPARE(connectors.size(), 1);
    // The connector is a child of the slider and carries the shared stem as its name. The row pair
    // TZBearing_1 gets none.
    QCOMPARE(connectors.first()->objectName(), QStringLiteral("Doppler"));
    QVERIFY(page->findChild<QSlider*>("sliderTZBearing_1")->findChildren<tQDoubleIntConnector*>().isEmpty());

    // Ranges set after wiring: the connector must read them at each call.
    spin->setRange(0.0, 20.0);
    slider->setRange(0, 100);

    // Position 50 of 100 maps to 10.0 of 20. The slider must still read 50 afterwards, so the
    // return path does not shift it.
    DragSlider(slider, 50);
    QCOMPARE(spin->value(), 10.0);
    QCOMPARE(panel.calls, QStringList{"Doppler_valueChanged 10"});
    QCOMPARE(slider->value(), 50);

    QSignalSpy sliderValue(slider, &QSlider::valueChanged);
    QSignalSpy sliderMoved(slider, &QSlider::sliderMoved);
    // 5.0 of 20 is position 25. The slider moves without emitting, which keeps the change from
    // running back to the spin box.
    spin->setValue(5.0);
    QCOMPARE(slider->value(), 25);
    QCOMPARE(sliderValue.count(), 0);
    QCOMPARE(sliderMoved.count(), 0);

    // A page step on the slider moves the spin box too.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(slider->value(), 35);
    QCOMPARE(spin->value(), 7.0);

    ConnectByName(false, &panel, page.get());
    QVERIFY(slider->findChildren<tQDoubleIntConnector*>().isEmpty());
    DragSlider(slider, 80);
    QCOMPARE(spin->value(), 7.0);
    // If still connected, 20.0 would move the slider to 100.
    spin->setValue(20.0);
    QCOMPARE(slider->value(), 80);
}

void tst_ConnectByName::connectorScaling_data()
{
    QTest::addColumn<int>("s0");
    QTest::addColumn<int>("s1");
    QTest::addColumn<double>("d0");
    QTest::addColumn<double>("d1");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("sliderIn");
    QTest::addColumn<double>("spinOut");
    QTest::addColumn<double>("spinIn");
    QTest::addColumn<int>("sliderOut");
    QTest::newRow("0..100 over 0..20") << 0 << 100 << 0.0 << 20.0 << 2 << 50 << 10.0 << 10.0 << 50;
    // 9.99 of 20 scales to 49.95, which is cut to 49.
    QTest::newRow("slider truncates, not rounds") << 0 << 100 << 0.0 << 20.0 << 2 << 99 << 19.8 << 9.99 << 49;
    // -0.005 lands at -100 + 99.5 = -0.5, cut to 0. Cutting the 99.5 before adding the offset
    // would give -1 instead.
    QTest::newRow("truncates toward zero") << -100 << 100 << -1.0 << 1.0 << 3 << -50 << -0.5 << -0.005 << 0;
    QTest::newRow("spin rounds to its decimals") << 0 << 3 << 0.0 << 1.0 << 2 << 1 << 0.33 << 0.5 << 1;
    QTest::newRow("offset ranges") << 10 << 20 << 100.0 << 200.0 << 1 << 15 << 150.0 << 175.0 << 17;
    // An empty range on either side would mean dividing by zero. The expected result is the lower
    // end of the other control's range.
    QTest::newRow("empty slider range") << 5 << 5 << 2.0 << 20.0 << 2 << 5 << 2.0 << 7.0 << 5;
    QTest::newRow("empty spin range") << 0 << 100 << 3.0 << 3.0 << 2 << 50 << 3.0 << 3.0 << 0;
    // 1e12 scales to 1e14, too large for an int, so it has to be limited before conversion; the
    // slider ends at 100.
    QTest::newRow("value far beyond spin range") << 0 << 100 << 0.0 << 1.0 << 2 << 100 << 1.0 << 1e12 << 100;
}

void tst_ConnectByName::connectorScaling()
{
    QFETCH(int, s0);
    QFETCH(int, s1);
    QFETCH(double, d0);
    QFETCH(double, d1);
    QFETCH(int, decimals);
    QFETCH(int, sliderIn);
    QFETCH(double, spinOut);
    QFETCH(double, spinIn);
    QFETCH(int, sliderOut);

    QWidget page;
    auto* spin = Add<QDoubleSpinBox>(&page, "spinX");
    auto* slider = Add<QSlider>(&page, "sliderX");
    auto* connector = new tQDoubleIntConnector(spin, slider);
    QCOMPARE(connector->parent(), slider);
    // Decimals are set before the range because a spin box rounds its limits to the decimals in
    // force.
    spin->setDecimals(decimals);
    spin->setRange(d0, d1);
    slider->setRange(s0, s1);
    slider->setValue(s1 == s0 ? s0 : s0 + 1); // somewhere the expected position is not

    QSignalSpy spinValue(spin, qOverload<double>(&QDoubleSpinBox::valueChanged));
    connector->SliderValueChanged(sliderIn);
    QCOMPARE(spin->value(), spinOut);

    QSignalSpy sliderValue(slider, &QSlider::valueChanged);
    connector->SpinnerValueChanged(spinIn);
    QCOMPARE(slider->value(), sliderOut);
    QCOMPARE(sliderValue.count(), 0);
    // A block left on would silence the slider for every later listener.
    QVERIFY(!slider->signalsBlocked());
}

void tst_ConnectByName::connectOrDisconnect()
{
    QSpinBox spin;
    QSlider slider;
    QVERIFY(ConnectOrDisconnect(true, &spin, qOverload<int>(&QSpinBox::valueChanged), &slider, &QSlider::setValue));
    spin.setValue(12);
    QCOMPARE(slider.value(), 12);
    QVERIFY(ConnectOrDisconnect(false, &spin, qOverload<int>(&QSpinBox::valueChanged), &slider, &QSlider::setValue));
    // The return value tells whether a connection was actually removed: the second disconnect
    // finds none and gives false.
    QVERIFY(!ConnectOrDisconnect(false, &spin, qOverload<int>(&QSpinBox::valueChanged), &slider, &QSlider::setValue));
    spin.setValue(20);
    QCOMPARE(slider.value(), 12);

    // The same with signatures, the way the name-based wiring uses it.
    QVERIFY(ConnectOrDisconnect(true, &spin, SIGNAL(valueChanged(int)), &slider, SLOT(setValue(int))));
    spin.setValue(30);
    QCOMPARE(slider.value(), 30);
    QVERIFY(ConnectOrDisconnect(false, &spin, SIGNAL(valueChanged(int)), &slider, SLOT(setValue(int))));
    // Must precede the failing connect, as it announces the warning to expect. Signature strings
    // are resolved only at run time, so a wrong slot name compiles and shows up as false.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such slot"));
    QVERIFY(!ConnectOrDisconnect(true, &spin, SIGNAL(valueChanged(int)), &slider, SLOT(noSuchSlot(int))));
}

// Widgets need a QApplication, which this macro creates when the test is built with Qt Widgets.
QTEST_MAIN(tst_ConnectByName)
#include "tst_connectbyname.moc"
