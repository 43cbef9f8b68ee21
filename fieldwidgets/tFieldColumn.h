// One column of a field table: the widgets that share a base object name
// across the rows ("spinTZWidth_1", "spinTZWidth_2", ...). A column listens to
// the same signal of all its widgets and re-emits it with the row index in
// front, so one slot of the panel serves every row: the spin boxes of
// "spinTZWidth" drive TZWidth_valueChanged(int index, double value).
#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

class iFieldColumn : public QObject
{
    Q_OBJECT
public:
    iFieldColumn(const QString& name, const QVector<QWidget*>& widgets);

    // Connects the column's indexed signal(s) to the receiver's slot(s) named
    // after the column and the widgets' signal(s) to the column. Returns
    // whether any connection to the receiver was made.
    virtual bool Connect(QObject* receiver, int connectType) = 0;

    const QString& Name() const { return m_name; }
    // The name without its widget-type prefix: "spinTZWidth" -> "TZWidth".
    QString Base() const { return m_name.mid(PrefixLength()); }
    const QVector<QWidget*>& Widgets() const { return m_widgets; }

protected:
    virtual int PrefixLength() const = 0;
    // Row of the widget that sent the signal being handled, -1 if it is none
    // of this column's widgets.
    int SenderRow() const;
    bool ConnectToReceiver(const char* signal, QObject* receiver, const QString& slot);

    QString m_name;
    QVector<QWidget*> m_widgets; // non-owning; row 0 first
};

// Check boxes ("check..."); push buttons use the subclass below.
class tFieldColumnClicked : public iFieldColumn
{
    Q_OBJECT
public:
    using iFieldColumn::iFieldColumn;
    bool Connect(QObject* receiver, int connectType) override;

signals:
    void Widget_clicked(int index, bool checked);
    void Widget_toggled(int index, bool checked);

private slots:
    void Widget_clicked(bool checked);
    void Widget_toggled(bool checked);

protected:
    int PrefixLength() const override { return 5; }
};

// Push buttons ("push..."): the same signals, a shorter prefix.
class tFieldColumnButtonClicked : public tFieldColumnClicked
{
    Q_OBJECT
public:
    using tFieldColumnClicked::tFieldColumnClicked;

protected:
    int PrefixLength() const override { return 4; }
};

// Line edits ("edit...").
class tFieldColumnTextChanged : public iFieldColumn
{
    Q_OBJECT
public:
    using iFieldColumn::iFieldColumn;
    bool Connect(QObject* receiver, int connectType) override;

signals:
    void Widget_textChanged(int index, const QString& text);

private slots:
    void Widget_textChanged(const QString& text);

protected:
    int PrefixLength() const override { return 4; }
};

// Combo boxes ("combo..."): like ConnectByName, only the slots the panel
// declares itself are connected.
class tFieldColumnCurrentIndexChanged : public iFieldColumn
{
    Q_OBJECT
public:
    using iFieldColumn::iFieldColumn;
    bool Connect(QObject* receiver, int connectType) override;

signals:
    void Widget_currentIndexChanged(int index, int value);
    void Widget_activated(int index, int value);

private slots:
    void Widget_currentIndexChanged(int value);
    void Widget_activated(int value);

protected:
    int PrefixLength() const override { return 5; }
};

// Spin boxes ("spin...").
class tFieldColumnValueChanged : public iFieldColumn
{
    Q_OBJECT
public:
    using iFieldColumn::iFieldColumn;
    bool Connect(QObject* receiver, int connectType) override;

signals:
    void Widget_valueChanged(int index, int value);

private slots:
    void Widget_valueChanged(int value);

protected:
    int PrefixLength() const override { return 4; }
};

// Floating-point spin boxes ("spin...").
class tFieldColumnDoubleValueChanged : public iFieldColumn
{
    Q_OBJECT
public:
    using iFieldColumn::iFieldColumn;
    bool Connect(QObject* receiver, int connectType) override;

signals:
    void Widget_valueChanged(int index, double value);

private slots:
    void Widget_valueChanged(double value);

protected:
    int PrefixLength() const override { return 4; }
};

// The column kind of each widget class; the pointer only selects the overload.
std::unique_ptr<iFieldColumn> MakeFieldColumn(const QCheckBox*, const QString& name, const QVector<QWidget*>& widgets);
std::unique_ptr<iFieldColumn> MakeFieldColumn(const QPushButton*, const QString& name, const QVector<QWidget*>& widgets);
std::unique_ptr<iFieldColumn> MakeFieldColumn(const QComboBox*, const QString& name, const QVector<QWidget*>& widgets);
std::unique_ptr<iFieldColumn> MakeFieldColumn(const QSpinBox*, const QString& name, const QVector<QWidget*>& widgets);
std::unique_ptr<iFieldColumn> MakeFieldColumn(const QDoubleSpinBox*, const QString& name, const QVector<QWidget*>& widgets);
std::unique_ptr<iFieldColumn> MakeFieldColumn(const QLineEdit*, const QString& name, const QVector<QWidget*>& widgets);
