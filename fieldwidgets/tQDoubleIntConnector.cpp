#include "fieldwidgets/tQDoubleIntConnector.h"

#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

tQDoubleIntConnector::tQDoubleIntConnector(QDoubleSpinBox* spin, QSlider* slider)
    : QObject(slider)
    , m_Spin(spin)
    , m_Slider(slider)
{
    setObjectName(spin->objectName().mid(4));
}

int tQDoubleIntConnector::SliderPosition(const QDoubleSpinBox* spin, const QSlider* slider, double x)
{
    const double s0 = slider->minimum();
    const double s1 = slider->maximum();
    const double d0 = spin->minimum();
    const double d1 = spin->maximum();
    // An empty spin range has no scale: 0/0 would be NaN, and turning NaN
    // into an int is undefined. The slider then rests at its minimum.
    if (d1 == d0)
        return slider->minimum();
    const double position = std::trunc((s1 - s0) * (x - d0) / (d1 - d0) + s0);
    // A value outside the spin range (a report the box will clamp) may lie
    // beyond what an int holds; the slider would clamp it anyway.
    if (!(position >= s0))
        return slider->minimum();
    if (position > s1)
        return slider->maximum();
    return static_cast<int>(position);
}

double tQDoubleIntConnector::SpinValue(const QDoubleSpinBox* spin, const QSlider* slider, int v)
{
    const double s0 = slider->minimum();
    const double s1 = slider->maximum();
    const double d0 = spin->minimum();
    const double d1 = spin->maximum();
    // A slider without range cannot stand for any point of the spin range
    // but its start; dividing by it would hand the spin box a NaN.
    if (s1 == s0)
        return d0;
    return (d1 - d0) * (v - s0) / (s1 - s0) + d0;
}

void tQDoubleIntConnector::SliderValueChanged(int value)
{
    m_Spin->setValue(SpinValue(m_Spin, m_Slider, value));
}

void tQDoubleIntConnector::SpinnerValueChanged(double value)
{
    const QSignalBlocker blocker(m_Slider);
    m_Slider->setValue(SliderPosition(m_Spin, m_Slider, value));
}
