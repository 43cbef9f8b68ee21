/*
 * Gives a tQLineEdit a predicate and checks the three places where its verdict shows: IsValid(),
 * the ValidStatusChanged signal and the pink style sheet. The data rows replay a chain of edits
 * and compare the full sequence of emitted values, so a repeated or missing signal fails. The
 * verdict is sent when it changes, and a first verdict of invalid is silent.
 */
#include "fieldwidgets/tQLineEdit.h"

#include <QtTest>

namespace {

// The errors panel's rule: an unsigned integer in C notation.
bool IsUnsigned(const QString& text)
{
    bool ok = false;
    // Base 0 lets the prefix choose: "0x1F" is read as hexadecimal and "017" as octal, while "08"
    // fails because 8 is no octal digit. Empty text fails too.
    text.toUInt(&ok, 0);
    return ok;
}

const QString kPink = QStringLiteral("background-color: pink");

} // namespace

class tst_QLineEdit : public QObject
{
    Q_OBJECT
private slots:
    void validity_data();
    void validity();
    void withoutValidatorNothingHappens();
};

void tst_QLineEdit::validity_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QList<bool>>("emitted");
    QTest::addColumn<bool>("valid");
    QTest::newRow("first verdict valid emits true") << "0" << QStringList{} << QList<bool>{true} << true;
    QTest::newRow("first verdict invalid emits nothing") << "abc" << QStringList{} << QList<bool>{} << false;
    // "abc" and "ab" are both invalid and send nothing; "0x1F" sends true, and the two valid texts
    // after it leave the verdict as it is.
    QTest::newRow("correcting emits once") << "abc" << QStringList{"ab", "0x1F", "0x1F0", "017"}
                                           << QList<bool>{true} << true;
    QTest::newRow("break and fix") << "1" << QStringList{"1x", "1xy", "1"} << QList<bool>{true, false, true} << true;
    QTest::newRow("octal digits only after 0") << "7" << QStringList{"08"} << QList<bool>{true, false} << false;
}

void tst_QLineEdit::validity()
{
    QFETCH(QString, initial);
    QFETCH(QStringList, edits);
    QFETCH(QList<bool>, emitted);
    QFETCH(bool, valid);

    tQLineEdit edit;
    QVERIFY(edit.autoFillBackground());
    // With no predicate set the box reports not valid, though it is not coloured.
    QVERIFY(!edit.IsValid());
    edit.setText(initial);
    // The spy must exist before SetValidator(), which judges the text already there and may emit
    // at once.
    QSignalSpy spy(&edit, &tQLineEdit::ValidStatusChanged);
    edit.SetValidator(IsUnsigned);
    for (const QString& text : edits)
        edit.setText(text);

    QList<bool> got;
    for (const auto& args : spy)
        got << args.at(0).toBool();
    QCOMPARE(got, emitted);
    QCOMPARE(edit.IsValid(), valid);
    QCOMPARE(edit.styleSheet(), valid ? QString() : kPink);
}

void tst_QLineEdit::withoutValidatorNothingHappens()
{
    tQLineEdit edit;
    QSignalSpy spy(&edit, &tQLineEdit::ValidStatusChanged);
    QTest::keyClicks(&edit, "xyz");
    QCOMPARE(edit.text(), QStringLiteral("xyz"));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(edit.styleSheet(), QString());

    // Typing reaches the predicate once there is one.
    edit.SetValidator(IsUnsigned);
    QCOMPARE(edit.styleSheet(), kPink);
    edit.clear();
    QTest::keyClicks(&edit, "42");
    QCOMPARE(edit.styleSheet(), QString());
    // The cleared box is still invalid, "4" makes it valid and sends the one signal, and "42"
    // changes nothing.
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(tst_QLineEdit)
#include "tst_qlineedit.moc"
