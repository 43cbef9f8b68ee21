// Changing a control from a radar report must never send a request back to
// the radar. These setters change a control (and the slider paired with a spin
// box) with its signals blocked, so that no panel slot runs.
//
// The partner slider of a spin box "spin<Base>" is the QSlider "slider<Base>"
// anywhere below the spin box's parent; a spin box with another name or
// without parent has none.
#pragma once

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// The slider gets the same range.
void SetSpinRange(QSpinBox* spin, int min, int max);
// The slider is always set to 0..100: it only ever shows a proportion.
void SetSpinRange(QDoubleSpinBox* spin, double min, double max);
// The slider gets the same value.
void SetSpinValue(QSpinBox* spin, int value);
// The slider gets the position that shows the value on its scale.
void SetSpinValue(QDoubleSpinBox* spin, double value);
void SetCheckedSilently(QAbstractButton* button, bool checked);
void SetComboIndexSilently(QComboBox* combo, int index);
