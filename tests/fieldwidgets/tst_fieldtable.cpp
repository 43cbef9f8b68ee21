// Field tables: rows found by their suffixes, one record per row, one column
// per registered name, each column's indexed signal reaching the receiver's
// slot named after the control.
#include "fieldwidgets/tFieldTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// A row of six controls, one of each kind the table binds.
struct tRow : tFieldRecord
{
    // The order of these calls is the order of row.fields, which bind() checks at both ends. The
    // last argument picks what the column forwards, as the rows of columnsReachTheirSlots_data()
    // show: 0 sends nothing for the line edit, 1 sends clicked for the check box, and 2 sends
    // toggled for the push button. The name passed here is also the base of the object names, so
    // "spinA" binds spinA_1, spinA_2 and so on.
    explicit tRow(iFieldRegister& reg)
    {
        reg.Register(QStringLiteral("spinA"), &spinA, 1);
        reg.Register(QStringLiteral("checkB"), &checkB, 1);
        reg.Register(QStringLiteral("comboC"), &comboC, 1);
        reg.Register(QStringLiteral("editD"), &editD, 0);
        reg.Register(QStringLiteral("pushE"), &pushE, 2);
        reg.Register(QStringLiteral("spinF"), &spinF, 1);
    }
    tFieldWidget<QSpinBox> spinA;
    tFieldWidget<QCheckBox> checkB;
    tFieldWidget<QComboBox> comboC;
    tFieldWidget<QLineEdit> editD;
    tFieldWidget<QPushButton> pushE;
    tFieldWidget<QDoubleSpinBox> spinF;
};

// Logs what arrives, in order, so that a test can compare the whole list and catch a missing call
// as well as a doubled one. A slot carries the column's name without its control prefix: spinA
// arrives at A_valueChanged. The first argument is the row counted from 0, so spinA_2 set to 5
// logs "A 1 5".
class tReceiver : public QObject
{
    Q_OBJECT
public:
    QStringList calls;

public slots:
    void A_valueChanged(int i, int v) { calls << QStringLiteral("A %1 %2").arg(i).arg(v); }
    void B_clicked(int i, bool b) { calls << QStringLiteral("B clicked %1 %2").arg(i).arg(b); }
    // Here so that a toggled signal from the type 1 check box would be seen. One click on a check
    // box emits both toggled and clicked, and only the clicked line may appear.
    void B_toggled(int i, bool b) { calls << QStringLiteral("B toggled %1 %2").arg(i).arg(b); }
    // Only the activated form: a programmatic index change must not arrive.
    void C_activated(int i, int v) { calls << QStringLiteral("C activated %1 %2").arg(i).arg(v); }
    void D_textChanged(int i, const QString& t) { calls << QStringLiteral("D %1 %2").arg(i).arg(t); }
    // The counterpart of B_toggled: the push button is of type 2, so a click must be logged by
    // E_toggled alone.
    void E_clicked(int i, bool b) { calls << QStringLiteral("E clicked %1 %2").arg(i).arg(b); }
    void E_toggled(int i, bool b) { calls << QStringLiteral("E toggled %1 %2").arg(i).arg(b); }
    void F_valueChanged(int i, double v) { calls << QStringLiteral("F %1 %2").arg(i).arg(v); }
};

// Must name the same controls as the constructor of tRow, because MakeContainer() builds a full
// row from this list and a base missing on one side makes Bind() fail.
const char* const kBases[] = {"spinA", "checkB", "comboC", "editD", "pushE", "spinF"};

// The parent owns the widget returned. A base that matches none of the names gets a
// QDoubleSpinBox, so a mistyped name yields a widget instead of a failure here.
QWidget* MakeWidget(const QString& base, QWidget* parent)
{
    QWidget* w = nullptr;
    if (base == QLatin1String("spinA"))
        w = new QSpinBox(parent);
    else if (base == QLatin1String("checkB"))
        w = new QCheckBox(parent);
    else if (base == QLatin1String("comboC")) {
        auto* c = new QComboBox(parent);
        // Three entries make indexes 1 and 2 valid in the combo tests. The first entry added
        // becomes current, so choosing either of them is a real change.
        c->addItems({"x", "y", "z"});
        w = c;
    } else if (base == QLatin1String("editD"))
        w = new QLineEdit(parent);
    else if (base == QLatin1String("pushE")) {
        auto* p = new QPushButton(parent);
        // A button that is not checkable never changes state, so without this neither click() nor
        // setChecked() would emit toggled.
        p->setCheckable(true);
        w = p;
    } else
        w = new QDoubleSpinBox(parent);
    return w;
}

// A container with every base at the given suffixes, half of them inside a
// nested frame; `extra` adds single widgets "base_suffix" (a QLineEdit when
// the name is prefixed with "!", to put a widget of the wrong class there).
std::unique_ptr<QWidget> MakeContainer(const QList<int>& suffixes, const QStringList& extra = {})
{
    auto page = std::make_unique<QWidget>();
    // The page owns the frame and, directly or through it, the other widgets, so releasing the
    // returned pointer frees them together.
    auto* frame = new QFrame(page.get());
    int k = 0;
    for (const char* base : kBases)
        for (int n : suffixes) {
            // k runs on across bases and suffixes. With suffixes {1, 2} the _1 widgets land on the
            // page and the _2 widgets in the frame, so a search of direct children alone would
            // miss the second row.
            QWidget* w = MakeWidget(QString::fromLatin1(base), (k++ % 2) ? frame : page.get());
            w->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(base)).arg(n));
        }
    for (QString name : extra) {
        const bool wrong = name.startsWith(QLatin1Char('!'));
        if (wrong)
            name.remove(0, 1);
        // "!spinF_2" becomes a QLineEdit named spinF_2, while "spinA_2" is cut at the underscore
        // and built from its base "spinA".
        QWidget* w = wrong ? new QLineEdit(frame) : MakeWidget(name.section(QLatin1Char('_'), 0, 0), frame);
        w->setObjectName(name);
    }
    return page;
}

} // namespace

class tst_FieldTable : public QObject
{
    Q_OBJECT
private slots:
    void findIndexedWidgets_data();
    void findIndexedWidgets();
    void bind_data();
    void bind();
    void columnsReachTheirSlots_data();
    void columnsReachTheirSlots();
};

void tst_FieldTable::findIndexedWidgets_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("found"); // object names, suffix 1 first

    QTest::newRow("in order") << QStringList{"spinA_2", "spinA_1"} << QStringList{"spinA_1", "spinA_2"};
    // A missing suffix empties the whole result; the run is not cut short to spinA_1.
    QTest::newRow("gap") << QStringList{"spinA_1", "spinA_3"} << QStringList{};
    // Suffixes count from 1 to 30. Those outside are passed over as if absent, so 31 does not open
    // a gap after 1.
    QTest::newRow("31 and 0 ignored") << QStringList{"spinA_1", "spinA_31", "spinA_0"} << QStringList{"spinA_1"};
    // The name has to be the base, an underscore and digits, with nothing before or after. None of
    // the other three may be taken as the second row.
    QTest::newRow("other bases ignored") << QStringList{"spinA_1", "spinAB_2", "xspinA_2", "spinA_2x"}
                                         << QStringList{"spinA_1"};
    // Created from 30 down to 1, so creation order cannot pass. Sorting names as text cannot
    // either, since it would put spinA_10 before spinA_2.
    QTest::newRow("thirty rows") << [] {
        QStringList n;
        for (int i = 30; i >= 1; --i)
            n << QStringLiteral("spinA_%1").arg(i);
        return n;
    }() << [] {
        QStringList n;
        for (int i = 1; i <= 30; ++i)
            n << QStringLiteral("spinA_%1").arg(i);
        return n;
    }();
}

void tst_FieldTable::findIndexedWidgets()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, found);
    QWidget page;
    for (const QString& n : names)
        (new QSpinBox(&page))->setObjectName(n);
    QStringList got;
    for (QObject* o : FindIndexedWidgets(&page, QStringLiteral("spinA")))
        got << o->objectName();
    QCOMPARE(got, found);
}

void tst_FieldTable::bind_data()
{
    QTest::addColumn<QList<int>>("suffixes");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("withReceiver");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<int>("rows");

    QTest::newRow("two rows") << QList<int>{1, 2} << QStringList{} << true << true << 2;
    // Record(i) must hold suffix i + 1 whatever order the widgets were made in.
    QTest::newRow("three rows") << QList<int>{3, 1, 2} << QStringList{} << true << true << 3;
    // Without a receiver the rows are still bound and readable, but no columns are made.
    QTest::newRow("null receiver") << QList<int>{1, 2} << QStringList{} << false << true << 2;
    QTest::newRow("gap") << QList<int>{1, 3} << QStringList{} << true << false << 0;
    // spinA, the first name registered, has no widget, so there are no rows and Bind() reports
    // failure although checkB_1 exists.
    QTest::newRow("first name missing") << QList<int>{} << QStringList{"checkB_1"} << true << false << 0;
    // The first name decides the rows; a later one with one more fails.
    QTest::newRow("later name has more") << QList<int>{1} << QStringList{"spinF_2"} << true << false << 0;
    // spinA gives two rows and the five other names have one widget each, so the second row cannot
    // be filled.
    QTest::newRow("first name has more") << QList<int>{1} << QStringList{"spinA_2"} << true << false << 0;
    QTest::newRow("suffix 31 ignored") << QList<int>{1} << QStringList{"spinA_31", "checkB_0"} << true << true << 1;
    // The suffixes agree for all six names, so binding succeeds. Only the typed pointer of spinF
    // in the second row is null, because a QLineEdit carries that name.
    QTest::newRow("wrong class binds null") << QList<int>{1} << QStringList{"!spinF_2", "spinA_2", "checkB_2",
                                                                             "comboC_2", "editD_2", "pushE_2"}
                                            << true << true << 2;
}

void tst_FieldTable::bind()
{
    QFETCH(QList<int>, suffixes);
    QFETCH(QStringList, extra);
    QFETCH(bool, withReceiver);
    QFETCH(bool, bound);
    QFETCH(int, rows);

    auto page = MakeContainer(suffixes, extra);
    tReceiver receiver;
    tFieldTable<tRow> table;
    QCOMPARE(table.Bind(page.get(), withReceiver ? &receiver : nullptr), bound);
    QCOMPARE(table.RowCount(), rows);
    // The display-only line edit counts as a column too, hence six and not five.
    QCOMPARE(int(table.Columns().size()), bound && withReceiver ? 6 : 0);
    for (int i = 0; i < rows; ++i) {
        const tRow& row = table.Record(i);
        QCOMPARE(row.index, i);
        QCOMPARE(int(row.fields.size()), 6);
        // The record keeps pointers to its own members, so this also fails if a row was copied
        // elsewhere after it registered them.
        QVERIFY(row.fields[0] == &row.spinA && row.fields[5] == &row.spinF);
        QVERIFY(row.spinA.Typed());
        QCOMPARE(row.spinA->objectName(), QStringLiteral("spinA_%1").arg(i + 1));
        QCOMPARE(row.checkB->objectName(), QStringLiteral("checkB_%1").arg(i + 1));
        // Null is expected in exactly one place, the second row of the wrong-class case. Wrapping
        // the tag in QByteArray compares the text, not two char pointers.
        QCOMPARE(row.spinF.Typed() == nullptr, QTest::currentDataTag() == QByteArray("wrong class binds null") && i == 1);
    }
    // Failed bindings and the one-row case have no Record(1) to work with.
    if (rows < 2)
        return;
    // The second row's spin box reaches the receiver with index 1, or nothing
    // reaches it without a receiver.
    table.Record(1).spinA->setValue(7);
    QCOMPARE(receiver.calls, withReceiver ? QStringList{"A 1 7"} : QStringList{});

    // Binding again starts afresh: no doubled connections.
    QVERIFY(table.Bind(page.get(), &receiver));
    receiver.calls.clear();
    // 9 differs from the current 0, so valueChanged is sent once. A connection left over from the
    // first Bind() would log "A 0 9" twice.
    table.Record(0).spinA->setValue(9);
    QCOMPARE(receiver.calls, QStringList{"A 0 9"});
}

void tst_FieldTable::columnsReachTheirSlots_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("spin box") << "spinA_2" << "value 5" << QStringList{"A 1 5"};
    QTest::newRow("check box clicked, type 1") << "checkB_2" << "click" << QStringList{"B clicked 1 1"};
    // setChecked() emits toggled but never clicked, so a type 1 column stays silent.
    QTest::newRow("check box set in code") << "checkB_1" << "check" << QStringList{};
    QTest::newRow("push button toggled, type 2") << "pushE_1" << "click" << QStringList{"E toggled 0 1"};
    QTest::newRow("push button toggled in code") << "pushE_2" << "check" << QStringList{"E toggled 1 1"};
    QTest::newRow("combo index set in code") << "comboC_2" << "index 2" << QStringList{};
    QTest::newRow("combo activated") << "comboC_2" << "activate 2" << QStringList{"C activated 1 2"};
    QTest::newRow("combo activated, first row") << "comboC_1" << "activate 1" << QStringList{"C activated 0 1"};
    QTest::newRow("line edit, display only") << "editD_1" << "text abc" << QStringList{};
    QTest::newRow("double spin box") << "spinF_1" << "value 2.5" << QStringList{"F 0 2.5"};
}

void tst_FieldTable::columnsReachTheirSlots()
{
    QFETCH(QString, widget);
    QFETCH(QString, action);
    QFETCH(QStringList, calls);

    auto page = MakeContainer({1, 2});
    tReceiver receiver;
    tFieldTable<tRow> table;
    QVERIFY(table.Bind(page.get(), &receiver));
    QWidget* w = page->findChild<QWidget*>(widget);
    QVERIFY(w);
    // An action is a verb and the rest: "value 2.5" gives "value" and "2.5", while "click" leaves
    // the argument empty.
    const QString verb = action.section(QLatin1Char(' '), 0, 0);
    const QString arg = action.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("value")) {
        if (auto* s = qobject_cast<QSpinBox*>(w))
            s->setValue(arg.toInt());
        else
            qobject_cast<QDoubleSpinBox*>(w)->setValue(arg.toDouble());
    } else if (verb == QLatin1String("click")) {
        qobject_cast<QAbstractButton*>(w)->click();
    } else if (verb == QLatin1String("check")) {
        qobject_cast<QAbstractButton*>(w)->setChecked(true);
    } else if (verb == QLatin1String("index")) {
        qobject_cast<QComboBox*>(w)->setCurrentIndex(arg.toInt());
    } else if (verb == QLatin1String("activate")) {
        auto* combo = qobject_cast<QComboBox*>(w);
        // Qt emits activated only on a user's choice, so the test sends it by hand. The index
        // change before it must add no call of its own, or the log would hold two lines.
        combo->setCurrentIndex(arg.toInt());
        emit combo->activated(arg.toInt());
    } else {
        qobject_cast<QLineEdit*>(w)->setText(arg);
    }
    QCOMPARE(receiver.calls, calls);
}

QTEST_MAIN(tst_FieldTable)
#include "tst_fieldtable.moc"
