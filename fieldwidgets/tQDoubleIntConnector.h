// Ties a floating-point spin box to an integer slider by linear scaling of one
// range onto the other. Both ranges are read at every call, so a panel may
// change either range after wiring.
#pragma once

#include <QObject>

class QDoubleSpinBox;
class QSlider;

class tQDoubleIntConnector : public QObject
{
    Q_OBJECT
public:
    // The connector becomes a child of the slider and carries the spin box's
    // base name ("spinDopplerThreshold" -> "DopplerThreshold"), which is how
    // the wiring finds it again to take it down.
    tQDoubleIntConnector(QDoubleSpinBox* spin, QSlider* slider);

    // The slider position that shows spin value x, truncated toward zero.
    static int SliderPosition(const QDoubleSpinBox* spin, const QSlider* slider, double x);
    // The spin value that slider position v stands for.
    static double SpinValue(const QDoubleSpinBox* spin, const QSlider* slider, int v);

public slots:
    // Sets the spin box with its signals on: the panel hears the new value.
    void SliderValueChanged(int value);
    // Moves the slider with its signals blocked, which is what keeps the pair
    // from feeding back into each other.
    void SpinnerValueChanged(double value);

private:
    QDoubleSpinBox* m_Spin;
    QSlider* m_Slider;
};
