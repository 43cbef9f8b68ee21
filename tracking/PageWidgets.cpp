/*
 * Builds the controls that the tracking pages place in their grids. Named() creates every widget
 * under its parent and gives it its object name; each builder then applies the settings its kind
 * of control needs and returns the pointer. Nothing is connected here, so the caller wires up
 * signals and sets start values afterwards. AddRow() puts finished widgets into one row of a grid.
 */
#include "tracking/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace PageWidgets {

namespace {

// The Qt parent owns the widget and deletes it, so callers must not. The object name is what
// findChild() and style sheet selectors go by.
template <typename T> T* Named(QWidget* parent, const QString& name)
{
    auto* w = new T(parent);
    w->setObjectName(name);
    return w;
}

} // namespace

QGroupBox* Group(QWidget* parent, const QString& name, const QString& title)
{
    auto* g = Named<QGroupBox>(parent, name);
    g->setTitle(title);
    return g;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& text, const QString& toolTip)
{
    auto* l = Named<QLabel>(parent, name);
    l->setText(text);
    if (!toolTip.isEmpty())
        l->setToolTip(toolTip);
    return l;
}

QLineEdit* ReadOnly(QWidget* parent, const QString& name)
{
    auto* e = Named<QLineEdit>(parent, name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Disabled as well as read-only, so the field is greyed and takes no keyboard focus.
    e->setEnabled(false);
    // Wide enough for the longest value shown, a bearing reference name.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("EBearingVessel")) + 16);
    e->setMaximumWidth(160);
    return e;
}

QSpinBox* Spin(QWidget* parent, const QString& name, int min, int max, const QString& suffix)
{
    auto* s = Named<QSpinBox>(parent, name);
    s->setRange(min, max);
    s->setSuffix(suffix);
    // Without this, typing 120 would report 1, 12 and 120; now valueChanged waits for Enter, loss
    // of focus or a step.
    s->setKeyboardTracking(false);
    return s;
}

QDoubleSpinBox* DoubleSpin(QWidget* parent, const QString& name, double min, double max, double step,
                           const QString& suffix)
{
    auto* s = Named<QDoubleSpinBox>(parent, name);
    // Decimals come before the range because the spin box rounds its bounds to the decimals in
    // force: a minimum of 0.26 becomes 0.3.
    s->setDecimals(1);
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setSuffix(suffix);
    s->setKeyboardTracking(false);
    return s;
}

QSlider* Slider(QWidget* parent, const QString& name, int min, int max)
{
    auto* s = Named<QSlider>(parent, name);
    s->setOrientation(Qt::Horizontal);
    s->setRange(min, max);
    s->setMinimumWidth(80);
    return s;
}

QComboBox* Combo(QWidget* parent, const QString& name, const QStringList& items)
{
    // Filling an empty combo box selects its first item, before a caller can have connected to it.
    auto* c = Named<QComboBox>(parent, name);
    c->addItems(items);
    return c;
}

QCheckBox* Check(QWidget* parent, const QString& name, const QString& text)
{
    auto* c = Named<QCheckBox>(parent, name);
    c->setText(text);
    return c;
}

QPushButton* Push(QWidget* parent, const QString& name, const QString& text, const QString& toolTip)
{
    auto* p = Named<QPushButton>(parent, name);
    p->setText(text);
    if (!toolTip.isEmpty())
        p->setToolTip(toolTip);
    return p;
}

void AddRow(QGridLayout* grid, int row, QWidget* caption, QWidget* second, QWidget* third, QWidget* fourth)
{
    int column = 0;
    for (QWidget* w : {caption, second, third, fourth}) {
        if (w)
            grid->addWidget(w, row, column);
        // Counted for null widgets too, so that with no third widget the fourth still lands in
        // column 3.
        ++column;
    }
}

} // namespace PageWidgets
