/*
 * Changes controls while holding back their signals. Because the connector between a spin box and
 * its slider then hears nothing, the spin setters update both halves themselves: they look up the
 * partner slider by name, set it under its own blocker, and then do the same to the spin box.
 */
#include "fieldwidgets/SilentSetters.h"

#include "fieldwidgets/tQDoubleIntConnector.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace {

QSlider* PartnerSlider(const QAbstractSpinBox* spin)
{
    const QString name = spin->objectName();
    QObject* parent = spin->parent();
    if (!parent || !name.startsWith(QStringLiteral("spin")))
        return nullptr;
    // The prefix "spin" is four characters long, so "spinGain" leads to "sliderGain".
    return parent->findChild<QSlider*>(QStringLiteral("slider") + name.mid(4), Qt::FindChildrenRecursively);
}

} // namespace

void SetSpinRange(QSpinBox* spin, int min, int max)
{
    if (QSlider* slider = PartnerSlider(spin)) {
        // A narrower range can move the slider's value, which would otherwise travel through the
        // connector into the spin box and on to the panel.
        const QSignalBlocker blocker(slider);
        slider->setRange(min, max);
    }
    const QSignalBlocker blocker(spin);
    spin->setRange(min, max);
}

void SetSpinRange(QDoubleSpinBox* spin, double min, double max)
{
    if (QSlider* slider = PartnerSlider(spin)) {
        const QSignalBlocker blocker(slider);
        slider->setRange(0, 100);
    }
    const QSignalBlocker blocker(spin);
    spin->setRange(min, max);
}

void SetSpinValue(QSpinBox* spin, int value)
{
    if (QSlider* slider = PartnerSlider(spin)) {
        const QSignalBlocker blocker(slider);
        slider->setValue(value);
    }
    const QSignalBlocker blocker(spin);
    spin->setValue(value);
}

void SetSpinValue(QDoubleSpinBox* spin, double value)
{
    if (QSlider* slider = PartnerSlider(spin)) {
        const QSignalBlocker blocker(slider);
        // The scale comes from the spin box's current range, so set the range before the value:
        // with 0..5 on a 0..100 slider, 2.5 gives position 50.
        slider->setValue(tQDoubleIntConnector::SliderPosition(spin, slider, value));
    }
    const QSignalBlocker blocker(spin);
    spin->setValue(value);
}

void SetCheckedSilently(QAbstractButton* button, bool checked)
{
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

void SetComboIndexSilently(QComboBox* combo, int index)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}
