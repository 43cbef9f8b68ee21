// The errors page: the active-errors table, and error simulation requests
// observed at the simulated radar through its reports.
#include "radarlink/GUIDemo.h"
#include "tabs/tQActiveErrorsModel.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "ReportRecorder.h"
#include "TabTestSupport.h"
#include "TestDataRoot.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace Vesmar::RadarSDK;

// Test slots run in declaration order against one window and one simulated radar, so the active
// list that one slot leaves behind is the starting point of the next. Clicks on the page send
// requests, whose effect is read back in two places: the table, through codesShown(), and the
// reports gathered in m_reports. Both change only when the radar answers, so those checks poll
// with a timeout.
class tst_TabErrors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void modelRowsAndColumns();
    void raisedErrorsAreListedAndCleared();
    void parametersAreSentAsAccepted_data();
    void parametersAreSentAsAccepted();
    void invalidParameterDisablesOnlyRaise();
    void cleanupTestCase();

private:
    // The search starts at tabErrors, so a widget of the same name on another page is not picked
    // up. A wrong name or type yields null and stops at the assert where assertions are compiled
    // in.
    template <typename T> T* find(const char* name) const
    {
        T* w = m_window->Form()->tabErrors->findChild<T*>(name);
        Q_ASSERT(w);
        return w;
    }
    // Selects by the value stored with the item, not by its row, since error values such as
    // 0x0001001A are not combo indexes. A type the combo lacks makes findData return -1, which
    // leaves nothing selected.
    void chooseError(uint32_t type) const
    {
        QComboBox* combo = find<QComboBox>("comboError");
        combo->setCurrentIndex(combo->findData(int(type)));
    }
    // Keeps row order, so comparing the result checks the order of the errors as well as their
    // presence. An empty table gives an empty list.
    QStringList codesShown() const
    {
        QStringList codes;
        QAbstractItemModel* model = find<QTableView>("tableView")->model();
        for (int r = 0; r < model->rowCount(); ++r)
            codes << model->index(r, 0).data().toString();
        return codes;
    }

    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
    // Collects from the moment it is registered until Clear(), so a slot clears it before the
    // clicks whose reports it counts.
    ReportRecorder m_reports;
};

void tst_TabErrors::initTestCase()
{
    m_root = new TestDataRoot;
    // Scenario and configuration are written before the window is constructed, so both are in
    // place for whatever it reads at start.
    useScenario(m_root->path() + "/scenario.txt", "radar serial=SIMR-0001 model=V4 warmup=0\ndiscovery delay=0.05\n");
    m_root->writeConfig("tolvik_radar=\n");
    m_window = new GUIDemo;
    QVERIFY(!m_window->Form()->tabErrors->isEnabled());
    QCOMPARE(connectEntry(*m_window, 1, 0), QStringLiteral("<none>"));
    QVERIFY(m_window->Form()->tabErrors->isEnabled());
    m_window->ImageClient()->AddStateObserver(&m_reports);
    // The query made at connection brings the (empty) list.
    QTRY_VERIFY_WITH_TIMEOUT(find<QLabel>("labelLastActiveUpdate")->text().startsWith("last updated "), 5000);
}

void tst_TabErrors::cleanupTestCase()
{
    // The observer is a member and outlives the window, so it is unregistered while the window's
    // client still exists. The data root goes last, after the window that was started on it.
    m_window->ImageClient()->RemoveStateObserver(&m_reports);
    delete m_window;
    delete m_root;
}

// Works mainly on a model of its own, filled by hand, so the radar's list plays no part in the row
// checks.
void tst_TabErrors::modelRowsAndColumns()
{
    tQActiveErrorsModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    tActiveErrorsData::tPtr errors(new tActiveErrorsData);
    // The value 10 belongs to no error type: its row must still appear, with the code 0x0000000A
    // and an empty description.
    errors->errorTypes = {10, EErrPerformanceMonitor, EErrFanFailure};
    model.UpdateData(errors);
    // One update means one model reset however many rows it brings; ClearData() below adds the
    // second.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("0x0000000A"));
    QCOMPARE(model.index(0, 1).data().toString(), QString()); // no such error type
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("0x00010022"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("EErrPerformanceMonitor"));
    QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("EErrFanFailure"));
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
    model.ClearData();
    QCOMPARE(resets.count(), 2);
    QCOMPARE(model.rowCount(), 0);

    // The page's table: fixed widths, no row numbers.
    QTableView* table = find<QTableView>("tableView");
    // The floor of 80 pixels holds for small fonts, and the next check makes a full eight-digit
    // code fit in larger ones.
    QVERIFY(table->columnWidth(0) >= 80);
    QVERIFY(table->columnWidth(0) > table->fontMetrics().horizontalAdvance("0x00000000"));
    QVERIFY(table->verticalHeader()->isHidden());
    // Every error type up to the last scanner error, with its value as data.
    QComboBox* combo = find<QComboBox>("comboError");
    // Indexes start at zero, so a combo ending at this error holds its index plus one items.
    QCOMPARE(combo->count(), EnumToIndex(EErrPerformanceMonitor) + 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("ENoError"));
    QCOMPARE(combo->itemData(combo->count() - 1).toInt(), int(EErrPerformanceMonitor));
}

void tst_TabErrors::raisedErrorsAreListedAndCleared()
{
    // Two different values, so that swapped parameters would show in the report.
    find<QLineEdit>("editParam1")->setText("7");
    find<QLineEdit>("editParam2")->setText("9");
    m_reports.Clear();

    chooseError(EErrFanFailure);
    find<QPushButton>("pushSet")->click();
    QTRY_COMPARE_WITH_TIMEOUT(codesShown(), QStringList{"0x0001001A"}, 5000);
    QCOMPARE(find<QTableView>("tableView")->model()->index(0, 1).data().toString(), QStringLiteral("EErrFanFailure"));
    QVERIFY(m_reports.RadarErrors().empty()); // Set only lists it

    find<QPushButton>("pushRaise")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.RadarErrors().size(), std::size_t(1), 5000);
    // The wait above ends at the first report; this pause gives a second one time to arrive before
    // the count is taken again.
    QTest::qWait(300);
    QCOMPARE(m_reports.RadarErrors().size(), std::size_t(1)); // one click, one request
    QCOMPARE(m_reports.RadarErrors()[0].errorType, uint32_t(EErrFanFailure));
    QCOMPARE(m_reports.RadarErrors()[0].param1, 7u);
    QCOMPARE(m_reports.RadarErrors()[0].param2, 9u);

    chooseError(EErrMotorStalled);
    find<QPushButton>("pushRaiseNSet")->click();
    // The new error is appended after the first one. The extra parentheses keep the preprocessor
    // from splitting the braced list at its comma.
    QTRY_COMPARE_WITH_TIMEOUT(codesShown(), (QStringList{"0x0001001A", "0x00010008"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.RadarErrors().size(), std::size_t(2), 5000);
    saveShot(m_window, m_window->Form()->tabs, m_window->Form()->tabErrors, "errors.png");

    // Recreate reports every active error again.
    m_reports.Clear();
    find<QPushButton>("pushRecreate")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.RadarErrors().size(), std::size_t(2), 5000);
    // Reports come in the order of the list: fan failure was set first, the stalled motor second.
    QCOMPARE(m_reports.RadarErrors()[0].errorType, uint32_t(EErrFanFailure));
    QCOMPARE(m_reports.RadarErrors()[1].errorType, uint32_t(EErrMotorStalled));

    chooseError(EErrFanFailure);
    find<QPushButton>("pushClear")->click();
    QTRY_COMPARE_WITH_TIMEOUT(codesShown(), QStringList{"0x00010008"}, 5000);
    // Clearing "no error" clears the whole list.
    chooseError(ENoError);
    find<QPushButton>("pushClear")->click();
    // Later slots rely on this empty list: invalidParameterDisablesOnlyRaise() expects its own
    // error to be the only row.
    QTRY_COMPARE_WITH_TIMEOUT(codesShown(), QStringList(), 5000);
}

void tst_TabErrors::parametersAreSentAsAccepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("sent");
    QTest::newRow("decimal") << "10" << 10u;
    QTest::newRow("hexadecimal") << "0x10" << 16u;
    QTest::newRow("upper-case hexadecimal") << "0XfF" << 255u;
    // A leading zero selects base 8, so 010 is 1 x 8 + 0 = 8 and not ten.
    QTest::newRow("octal") << "010" << 8u;
    QTest::newRow("zero") << "0" << 0u;
    // 2^32 - 1, the top of the unsigned 32-bit range; a signed 32-bit reading could not hold it.
    QTest::newRow("largest") << "0xFFFFFFFF" << 4294967295u;
}

// Only the first parameter varies; the second stays at 3 to show that it is sent independently.
// The rows use Raise alone, which does not add to the active list, so they leave nothing behind
// for the next slot.
void tst_TabErrors::parametersAreSentAsAccepted()
{
    QFETCH(QString, text);
    QFETCH(uint, sent);
    find<QLineEdit>("editParam1")->setText(text);
    find<QLineEdit>("editParam2")->setText(QStringLiteral("3"));
    QVERIFY(find<QPushButton>("pushRaise")->isEnabled());
    m_reports.Clear();
    chooseError(EErrFanFailure);
    find<QPushButton>("pushRaise")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.RadarErrors().size(), std::size_t(1), 30000);
    QCOMPARE(m_reports.RadarErrors()[0].param1, sent);
    QCOMPARE(m_reports.RadarErrors()[0].param2, 3u);
}

void tst_TabErrors::invalidParameterDisablesOnlyRaise()
{
    find<QLineEdit>("editParam1")->setText("abc");
    find<QLineEdit>("editParam2")->setText("0x10"); // read as C reads it: 16
    QVERIFY(!find<QPushButton>("pushRaise")->isEnabled());
    for (const char* name : {"pushSet", "pushRaiseNSet", "pushClear", "pushRecreate"})
        QVERIFY2(find<QPushButton>(name)->isEnabled(), name);

    m_reports.Clear();
    chooseError(EErrWaterIngress);
    // This button stays usable with "abc" in the first field: the unreadable text goes out as 0,
    // while the second parameter is still sent as 16.
    find<QPushButton>("pushRaiseNSet")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.RadarErrors().size(), std::size_t(1), 5000);
    QCOMPARE(m_reports.RadarErrors()[0].errorType, uint32_t(EErrWaterIngress));
    QCOMPARE(m_reports.RadarErrors()[0].param1, 0u);
    QCOMPARE(m_reports.RadarErrors()[0].param2, 16u);
    QTRY_COMPARE_WITH_TIMEOUT(codesShown(), QStringList{"0x0001001B"}, 5000);

    // Valid octal text (1 x 8 + 7 = 15) enables the button again as soon as the field changes,
    // without a request in between.
    find<QLineEdit>("editParam1")->setText("017");
    QVERIFY(find<QPushButton>("pushRaise")->isEnabled());

    // The list outlives the connection.
    m_window->Form()->pushMultiRadarConnect->click();
    QVERIFY(!m_window->Form()->tabErrors->isEnabled());
    QCOMPARE(codesShown(), QStringList{"0x0001001B"});
}

QTEST_MAIN(tst_TabErrors)
#include "tst_taberrors.moc"
