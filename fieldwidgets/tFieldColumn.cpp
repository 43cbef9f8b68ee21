/*
 * Turns the signals of single widgets into one signal that also carries the row. Connect links the
 * column's indexed signal to the receiver and the widgets' own signals to the column's private
 * slots. When a widget fires, the slot looks up its row through SenderRow and emits the signal of
 * the same name with that row in front. The MakeFieldColumn overloads at the end pick the column
 * class that fits a widget class.
 */
#include "fieldwidgets/tFieldColumn.h"

#include "fieldwidgets/ConnectByName.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

// The column has no QObject parent, so its holder decides how long it lives; destroying it also
// drops its connections.
iFieldColumn::iFieldColumn(const QString& name, const QVector<QWidget*>& widgets)
    : QObject(nullptr), m_name(name), m_widgets(widgets)
{
}

int iFieldColumn::SenderRow() const
{
    // sender() is set only while a slot runs in answer to a signal. The row is the position in
    // m_widgets, so that list must keep the order of the table's records.
    return m_widgets.indexOf(qobject_cast<QWidget*>(sender()));
}

bool iFieldColumn::ConnectToReceiver(const char* signal, QObject* receiver, const QString& slot)
{
    return ConnectNamedSlot(true, this, signal, receiver, slot);
}

// ---------------------------------------------------------------- clicked

bool tFieldColumnClicked::Connect(QObject* receiver, int connectType)
{
    // For "checkAntiClutter" the prefix of five is cut, and the slot looked for is
    // AntiClutter_clicked(int,bool).
    if (connectType == 1) {
        const bool made = ConnectToReceiver(SIGNAL(Widget_clicked(int,bool)), receiver,
                                            Base() + QStringLiteral("_clicked(int,bool)"));
        // The string form is resolved at run time, which is needed because QWidget itself has no
        // clicked signal. The one-argument signature selects the private slot, not the indexed
        // signal of the same name.
        for (QWidget* w : m_widgets)
            connect(w, SIGNAL(clicked(bool)), this, SLOT(Widget_clicked(bool)));
        return made;
    }
    // toggled also reports state changes made by code, while clicked reports user clicks and calls
    // to click().
    if (connectType == 2) {
        const bool made = ConnectToReceiver(SIGNAL(Widget_toggled(int,bool)), receiver,
                                            Base() + QStringLiteral("_toggled(int,bool)"));
        for (QWidget* w : m_widgets)
            connect(w, SIGNAL(toggled(bool)), this, SLOT(Widget_toggled(bool)));
        return made;
    }
    // Any other connect type leaves both the receiver and the widgets unconnected.
    return false;
}

void tFieldColumnClicked::Widget_clicked(bool checked)
{
    const int row = SenderRow();
    // Without this test a sender that is not in the column would reach the panel's slot as row -1.
    if (row >= 0)
        emit Widget_clicked(row, checked);
}

void tFieldColumnClicked::Widget_toggled(bool checked)
{
    const int row = SenderRow();
    if (row >= 0)
        emit Widget_toggled(row, checked);
}

// ---------------------------------------------------------------- text

bool tFieldColumnTextChanged::Connect(QObject* receiver, int)
{
    const bool made = ConnectToReceiver(SIGNAL(Widget_textChanged(int,QString)), receiver,
                                        Base() + QStringLiteral("_textChanged(int,QString)"));
    // textChanged also fires when code calls setText, so the receiver hears such changes too
    // unless the widget's signals are blocked.
    for (QWidget* w : m_widgets)
        connect(w, SIGNAL(textChanged(QString)), this, SLOT(Widget_textChanged(QString)));
    return made;
}

void tFieldColumnTextChanged::Widget_textChanged(const QString& text)
{
    const int row = SenderRow();
    if (row >= 0)
        emit Widget_textChanged(row, text);
}

// ---------------------------------------------------------------- combo

bool tFieldColumnCurrentIndexChanged::Connect(QObject* receiver, int)
{
    const QString changed = Base() + QStringLiteral("_currentIndexChanged(int,int)");
    const QString activated = Base() + QStringLiteral("_activated(int,int)");
    // The check comes first and short-circuits, so no connection is tried for a slot that the
    // receiver merely inherits or lacks.
    const bool changedMade = DeclaresOwnSlot(receiver, changed.toLatin1()) &&
                             ConnectToReceiver(SIGNAL(Widget_currentIndexChanged(int,int)), receiver, changed);
    const bool activatedMade = DeclaresOwnSlot(receiver, activated.toLatin1()) &&
                               ConnectToReceiver(SIGNAL(Widget_activated(int,int)), receiver, activated);
    for (QWidget* w : m_widgets) {
        // Widgets are connected just for the signals that reached the receiver. A panel that
        // declares both slots hears a user's choice of a new entry twice, once through each; a
        // change made by code arrives through currentIndexChanged alone.
        if (changedMade)
            connect(w, SIGNAL(currentIndexChanged(int)), this, SLOT(Widget_currentIndexChanged(int)));
        if (activatedMade)
            connect(w, SIGNAL(activated(int)), this, SLOT(Widget_activated(int)));
    }
    return changedMade || activatedMade;
}

void tFieldColumnCurrentIndexChanged::Widget_currentIndexChanged(int value)
{
    const int row = SenderRow();
    if (row >= 0)
        emit Widget_currentIndexChanged(row, value);
}

void tFieldColumnCurrentIndexChanged::Widget_activated(int value)
{
    const int row = SenderRow();
    if (row >= 0)
        emit Widget_activated(row, value);
}

// ---------------------------------------------------------------- spin boxes

bool tFieldColumnValueChanged::Connect(QObject* receiver, int)
{
    const bool made = ConnectToReceiver(SIGNAL(Widget_valueChanged(int,int)), receiver,
                                        Base() + QStringLiteral("_valueChanged(int,int)"));
    for (QWidget* w : m_widgets)
        connect(w, SIGNAL(valueChanged(int)), this, SLOT(Widget_valueChanged(int)));
    return made;
}

void tFieldColumnValueChanged::Widget_valueChanged(int value)
{
    const int row = SenderRow();
    if (row >= 0)
        emit Widget_valueChanged(row, value);
}

bool tFieldColumnDoubleValueChanged::Connect(QObject* receiver, int)
{
    // The slot shares its name with the integer column's and differs in the argument type, so the
    // panel must declare it as (int,double).
    const bool made = ConnectToReceiver(SIGNAL(Widget_valueChanged(int,double)), receiver,
                                        Base() + QStringLiteral("_valueChanged(int,double)"));
    for (QWidget* w : m_widgets)
        connect(w, SIGNAL(valueChanged(double)), this, SLOT(Widget_valueChanged(double)));
    return made;
}

void tFieldColumnDoubleValueChanged::Widget_valueChanged(double value)
{
    const int row = SenderRow();
    if (row >= 0)
        emit Widget_valueChanged(row, value);
}

// ---------------------------------------------------------------- kinds

std::unique_ptr<iFieldColumn> MakeFieldColumn(const QCheckBox*, const QString& name, const QVector<QWidget*>& widgets)
{
    return std::make_unique<tFieldColumnClicked>(name, widgets);
}

std::unique_ptr<iFieldColumn> MakeFieldColumn(const QPushButton*, const QString& name, const QVector<QWidget*>& widgets)
{
    // The subclass exists for its prefix length: "pushReset" must lose four characters to give
    // "Reset"; cutting five would give "eset".
    return std::make_unique<tFieldColumnButtonClicked>(name, widgets);
}

std::unique_ptr<iFieldColumn> MakeFieldColumn(const QComboBox*, const QString& name, const QVector<QWidget*>& widgets)
{
    return std::make_unique<tFieldColumnCurrentIndexChanged>(name, widgets);
}

std::unique_ptr<iFieldColumn> MakeFieldColumn(const QSpinBox*, const QString& name, const QVector<QWidget*>& widgets)
{
    return std::make_unique<tFieldColumnValueChanged>(name, widgets);
}

std::unique_ptr<iFieldColumn> MakeFieldColumn(const QDoubleSpinBox*, const QString& name,
                                              const QVector<QWidget*>& widgets)
{
    return std::make_unique<tFieldColumnDoubleValueChanged>(name, widgets);
}

std::unique_ptr<iFieldColumn> MakeFieldColumn(const QLineEdit*, const QString& name, const QVector<QWidget*>& widgets)
{
    return std::make_unique<tFieldColumnTextChanged>(name, widgets);
}
