// One member of a row record: the typed control of that row for one base
// object name, bound by a field table (tFieldTable).
#pragma once

#include "fieldwidgets/tFieldColumn.h"

#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

class iFieldColumnCreator
{
public:
    virtual ~iFieldColumnCreator() = default;
    // A new, parentless column of the kind that suits this member's widget
    // class, holding the name and the widgets of every row.
    virtual std::unique_ptr<iFieldColumn> CreateColumn(const QString& name, const QVector<QWidget*>& widgets) const = 0;
};

class iFieldWidget : public iFieldColumnCreator
{
public:
    virtual QWidget* Widget() const = 0;
    // Stores the widget if it is of the member's class, else null; returns
    // what was stored.
    virtual QWidget* SetWidget(QWidget* widget) = 0;
};

// T is one of QPushButton, QLineEdit, QCheckBox, QComboBox, QSpinBox,
// QDoubleSpinBox.
template <typename T> class tFieldWidget : public iFieldWidget
{
public:
    std::unique_ptr<iFieldColumn> CreateColumn(const QString& name, const QVector<QWidget*>& widgets) const override
    {
        return MakeFieldColumn(static_cast<const T*>(nullptr), name, widgets);
    }
    QWidget* Widget() const override { return m_widget; }
    QWidget* SetWidget(QWidget* widget) override
    {
        m_widget = qobject_cast<T*>(widget);
        return m_widget;
    }

    // The bound control; null until bound or when the row's widget is of
    // another class.
    T* Typed() const { return m_widget; }
    T* operator->() const { return m_widget; }

private:
    T* m_widget = nullptr;
};
