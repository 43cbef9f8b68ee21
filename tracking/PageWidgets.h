// Small builders for the tracking pages, which lay their controls out in code:
// each creates one named widget with the page's conventions (spin boxes
// without keyboard tracking, horizontal sliders, read-only fields right
// aligned and disabled).
#pragma once

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

namespace PageWidgets {

QGroupBox* Group(QWidget* parent, const QString& name, const QString& title);
QLabel* Label(QWidget* parent, const QString& name, const QString& text, const QString& toolTip = QString());
QLineEdit* ReadOnly(QWidget* parent, const QString& name);
QSpinBox* Spin(QWidget* parent, const QString& name, int min, int max, const QString& suffix);
QDoubleSpinBox* DoubleSpin(QWidget* parent, const QString& name, double min, double max, double step,
                           const QString& suffix);
QSlider* Slider(QWidget* parent, const QString& name, int min, int max);
QComboBox* Combo(QWidget* parent, const QString& name, const QStringList& items);
QCheckBox* Check(QWidget* parent, const QString& name, const QString& text = QString());
QPushButton* Push(QWidget* parent, const QString& name, const QString& text, const QString& toolTip = QString());

// One grid row: a caption and up to three widgets after it, in columns 0 to 3
// (typically control, slider, read-only field); a null one leaves its cell empty.
void AddRow(QGridLayout* grid, int row, QWidget* caption, QWidget* second, QWidget* third, QWidget* fourth);

} // namespace PageWidgets
