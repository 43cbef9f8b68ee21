/*
 * Connects a panel's controls to its slots by name: the controls below a container are found by
 * prefix, and the rest of each object name plus the signal's name gives the slot's signature. A
 * spin box that shares this base name with a slider also gets a connector object linking the two.
 * The same walk with connect false undoes the wiring, so object names must stay unchanged in
 * between. Connect and disconnect calls should alternate, because each connect makes a new
 * connector per pair while a disconnect looks up just one.
 */
#include "fieldwidgets/ConnectByName.h"

#include "fieldwidgets/ConnectOrDisconnect.h"
#include "fieldwidgets/tQDoubleIntConnector.h"
#include "fieldwidgets/tQIntConnector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>

namespace {

// The controls of one class below the container whose names start with the
// prefix, without the per-row ones ("spinTZRangeStart_1").
template <typename T>
QList<T*> NamedControls(QObject* container, const QString& prefix)
{
    // The underscore and the end anchor both matter: "spinTZRangeStart_1" is skipped, while
    // "spinRange2" counts as an ordinary control.
    static const QRegularExpression rowSuffix(QStringLiteral("_\\d+$"));
    QList<T*> controls;
    const QList<T*> all = container->findChildren<T*>(QString(), Qt::FindChildrenRecursively);
    for (T* control : all) {
        const QString name = control->objectName();
        if (name.startsWith(prefix) && !rowSuffix.match(name).hasMatch())
            controls.append(control);
    }
    return controls;
}

QSlider* PartnerSlider(QObject* container, const QString& base)
{
    return container->findChild<QSlider*>(QStringLiteral("slider") + base, Qt::FindChildrenRecursively);
}

void WireSpinBoxes(bool connect, QObject* receiver, QObject* container)
{
    for (QSpinBox* spin : NamedControls<QSpinBox>(container, QStringLiteral("spin"))) {
        // Cuts off "spin": "spinGain" gives "Gain", hence the slot "Gain_valueChanged(int)" and
        // the slider "sliderGain".
        const QString base = spin->objectName().mid(4);
        ConnectNamedSlot(connect, spin, SIGNAL(valueChanged(int)), receiver, base + QStringLiteral("_valueChanged(int)"));
        QSlider* slider = PartnerSlider(container, base);
        if (!slider)
            continue;
        // Every slider change, by drag, key, wheel or page step, reaches the
        // spin box: a pair that shows two values sends the hidden one later.
        if (connect) {
            PairWithSlider(spin, slider);
        } else {
            // Deleting the connector also ends its connections, and deleting a null result does
            // nothing. The lookup relies on the connector being a direct child of the slider,
            // named after the base.
            delete slider->findChild<tQIntConnector*>(base, Qt::FindDirectChildrenOnly);
        }
    }
}

void WireDoubleSpinBoxes(bool connect, QObject* receiver, QObject* container)
{
    // Neither spin box class derives from the other, so the shared "spin" prefix does not get a
    // control wired in both walks.
    for (QDoubleSpinBox* spin : NamedControls<QDoubleSpinBox>(container, QStringLiteral("spin"))) {
        const QString base = spin->objectName().mid(4);
        ConnectNamedSlot(connect, spin, SIGNAL(valueChanged(double)), receiver, base + QStringLiteral("_valueChanged(double)"));
        QSlider* slider = PartnerSlider(container, base);
        if (!slider)
            continue;
        if (connect) {
            PairWithSlider(spin, slider);
        } else if (auto* connector = slider->findChild<tQDoubleIntConnector*>(base, Qt::FindChildrenRecursively)) {
            QObject::disconnect(slider, &QSlider::valueChanged, connector, &tQDoubleIntConnector::SliderValueChanged);
            QObject::disconnect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), connector,
                                &tQDoubleIntConnector::SpinnerValueChanged);
            delete connector;
        }
    }
}

// A combo box drives only the slots the panel declares itself, so a panel
// picks currentIndexChanged (every change, programmatic ones included) or
// activated (the user's choice only) without any warning for the other.
void WireComboBoxes(bool connect, QObject* receiver, QObject* container)
{
    for (QComboBox* combo : NamedControls<QComboBox>(container, QStringLiteral("combo"))) {
        const QString base = combo->objectName().mid(5);
        const QString changed = base + QStringLiteral("_currentIndexChanged(int)");
        const QString activated = base + QStringLiteral("_activated(int)");
        if (DeclaresOwnSlot(receiver, changed.toLatin1()))
            ConnectNamedSlot(connect, combo, SIGNAL(currentIndexChanged(int)), receiver, changed);
        // Not an alternative to the test above: a panel declaring both slots gets both calls when
        // the user picks a different entry.
        if (DeclaresOwnSlot(receiver, activated.toLatin1()))
            ConnectNamedSlot(connect, combo, SIGNAL(activated(int)), receiver, activated);
    }
}

template <typename Button>
void WireButtons(bool connect, QObject* receiver, QObject* container, const QString& prefix)
{
    for (Button* button : NamedControls<Button>(container, prefix)) {
        const QString base = button->objectName().mid(prefix.size());
        // Qt does not emit clicked when code calls setChecked, so loading a state into a check box
        // leaves the slot alone.
        ConnectNamedSlot(connect, button, SIGNAL(clicked(bool)), receiver, base + QStringLiteral("_clicked(bool)"));
    }
}

} // namespace

// Both connections end at the connector, so deleting it is enough to unpair the widgets. Pairing
// the same two twice leaves two connectors at work.
void PairWithSlider(QSpinBox* spin, QSlider* slider)
{
    if (!spin || !slider)
        return;
    auto* connector = new tQIntConnector(spin, slider);
    QObject::connect(slider, &QSlider::valueChanged, connector, &tQIntConnector::SliderValueChanged);
    QObject::connect(spin, qOverload<int>(&QSpinBox::valueChanged), connector, &tQIntConnector::SpinnerValueChanged);
}

void PairWithSlider(QDoubleSpinBox* spin, QSlider* slider)
{
    if (!spin || !slider)
        return;
    auto* connector = new tQDoubleIntConnector(spin, slider);
    QObject::connect(slider, &QSlider::valueChanged, connector, &tQDoubleIntConnector::SliderValueChanged);
    QObject::connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), connector,
                     &tQDoubleIntConnector::SpinnerValueChanged);
}

bool ConnectNamedSlot(bool connect, QObject* sender, const char* signal, QObject* receiver,
                      const QString& slotSignature)
{
    // String-based on purpose: the slot exists only as a name derived from
    // the control's, so there is no member pointer to take.
    const QByteArray method = QByteArray::number(QSLOT_CODE) + slotSignature.toLatin1();
    // The string reads like "1Gain_valueChanged(int)", the form the SLOT macro produces. The
    // pointer goes into the buffer of method, which must therefore outlive the call.
    return ConnectOrDisconnect(connect, sender, signal, receiver, method.constData());
}

// Compares with Qt's normalized signature text, so pass it without spaces or parameter names.
bool DeclaresOwnSlot(const QObject* receiver, const QByteArray& signature)
{
    const QMetaObject* meta = receiver->metaObject();
    // Starting at methodOffset leaves out inherited methods: a slot declared only in a base class
    // of the receiver's actual class is not found.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Slot && method.methodSignature() == signature)
            return true;
    }
    return false;
}

// Slots are sought on receiver and controls below container, which must not be null and is not
// itself examined as a control.
void ConnectByName(bool connect, QObject* receiver, QObject* container)
{
    WireSpinBoxes(connect, receiver, container);
    WireDoubleSpinBoxes(connect, receiver, container);
    WireComboBoxes(connect, receiver, container);
    WireButtons<QCheckBox>(connect, receiver, container, QStringLiteral("check"));
    WireButtons<QPushButton>(connect, receiver, container, QStringLiteral("push"));
}
