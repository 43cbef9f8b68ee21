// Ties an integer spin box to its slider one to one. Whatever moves the slider
// (a drag, the arrow keys, the wheel, a page step) moves the spin box, so the
// pair never shows two values and the panel hears every change through the
// spin box alone.
#pragma once

#include <QObject>

class QSpinBox;
class QSlider;

class tQIntConnector : public QObject
{
    Q_OBJECT
public:
    // The connector becomes a child of the slider and carries the spin box's
    // base name ("spinGain" -> "Gain"), which is how the wiring finds it again
    // to take it down.
    tQIntConnector(QSpinBox* spin, QSlider* slider);

public slots:
    // Sets the spin box with its signals on: the panel hears the new value.
    void SliderValueChanged(int value);
    // Moves the slider with its signals blocked: a slider whose range is
    // narrower than the spin box's would otherwise clamp and push its clamped
    // value back into the spin box.
    void SpinnerValueChanged(int value);

private:
    QSpinBox* m_Spin;
    QSlider* m_Slider;
};
