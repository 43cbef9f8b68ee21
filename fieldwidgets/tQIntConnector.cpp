/*
 * Copies a changed value straight to the other control of the pair, blocking signals only when the
 * slider is the one being set.
 */
#include "fieldwidgets/tQIntConnector.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

tQIntConnector::tQIntConnector(QSpinBox* spin, QSlider* slider) : QObject(slider), m_Spin(spin), m_Slider(slider)
{
    setObjectName(spin->objectName().mid(4));
}

void tQIntConnector::SliderValueChanged(int value)
{
    m_Spin->setValue(value);
}

void tQIntConnector::SpinnerValueChanged(int value)
{
    const QSignalBlocker blocker(m_Slider);
    m_Slider->setValue(value);
}
