// The radar list against the simulated network: one entry per image stream,
// and a refresh keeps the entry the operator chose while it still exists.
#include "radarlink/tMultiRadar.h"
#include "FormSetup.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TestDataRoot.h"
#include "UiThreadSpy.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QtTest>

// Runs the radar list panel on a bare form against a simulated network of two radars. Qt Test
// calls the functions in the order they are declared, and they share one panel, so each starts
// from the list and the choice the one before left. The refresh test leaves the third entry
// current; the clear test empties the list, then queries until it is full again. Lists arrive
// through the event loop, so the tests wait for a count or a signal before they compare.
class tst_MultiRadar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneEntryPerStream();
    void refreshKeepsTheCurrentEntry();
    void clearedListThenFirstEntry();
    void connectButtonEmitsConnectChanged();
    void cleanupTestCase();

private:
    TestDataRoot* m_root = nullptr;
    QMainWindow* m_window = nullptr;
    Ui::GUIDemo* m_form = nullptr;
    tMultiRadar* m_panel = nullptr;
};

void tst_MultiRadar::initTestCase()
{
    m_root = new TestDataRoot;
    // One stream and two streams make the 1 + 2 = 3 entries awaited below. The scenario is written
    // before the panel exists, because the first list is awaited without a press on Query.
    useScenario(m_root->path() + "/scenario.txt", "radar serial=SIMR-0001 model=V4 streams=1\n"
                                                  "radar serial=SIMR-0002 model=V6D streams=2\n"
                                                  "discovery delay=0.05\n");
    m_window = new QMainWindow;
    m_form = new Ui::GUIDemo;
    setupGuiDemoForm(*m_form, m_window);
    m_panel = new tMultiRadar(m_form, m_window);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->_comboMultiRadarSelect->count(), 3, 60000);
}

void tst_MultiRadar::cleanupTestCase()
{
    delete m_window;
    // The form is a plain struct of widget pointers that the window does not own, so it needs its
    // own delete.
    delete m_form;
    delete m_root;
}

void tst_MultiRadar::oneEntryPerStream()
{
    QComboBox* list = m_form->_comboMultiRadarSelect;
    // A letter is added only for the radar with two streams. The item data holds the serial and
    // the stream counted from zero, so "SIMR-0002 B" carries "1".
    QCOMPARE(list->itemText(0), QStringLiteral("SIMR-0001"));
    QCOMPARE(list->itemData(0).toStringList(), (QStringList{"SIMR-0001", "0"}));
    QCOMPARE(list->itemText(1), QStringLiteral("SIMR-0002 A"));
    QCOMPARE(list->itemData(1).toStringList(), (QStringList{"SIMR-0002", "0"}));
    QCOMPARE(list->itemText(2), QStringLiteral("SIMR-0002 B"));
    QCOMPARE(list->itemData(2).toStringList(), (QStringList{"SIMR-0002", "1"}));
}

void tst_MultiRadar::refreshKeepsTheCurrentEntry()
{
    // The last entry differs from the first in both serial and instance, so a refresh that fell
    // back to entry 0 would show.
    m_form->_comboMultiRadarSelect->setCurrentIndex(2);
    QCOMPARE(m_panel->SelectedSerial(), QStringLiteral("SIMR-0002"));
    QCOMPARE(m_panel->SelectedInstance(), 1u);
    m_panel->MultiRadar_UpdateRadarList();
    QCOMPARE(m_form->_comboMultiRadarSelect->currentText(), QStringLiteral("SIMR-0002 B"));
    // Query asks the network again: a new list comes, and the choice survives it.
    UiThreadSpy lists(m_panel, &tMultiRadar::UpdateRadarList_signal);
    m_form->pushMultiRadarQuery->click();
    // The count is already 3 before the query, so waiting for it would pass at once; only the
    // signal proves that a new list came.
    QTRY_VERIFY2_WITH_TIMEOUT(!lists.isEmpty(), "the radar list the query asked for", 60000);
    QCOMPARE(m_form->_comboMultiRadarSelect->count(), 3);
    QCOMPARE(m_form->_comboMultiRadarSelect->currentText(), QStringLiteral("SIMR-0002 B"));
}

void tst_MultiRadar::clearedListThenFirstEntry()
{
    m_form->pushMultiRadarClear->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_form->_comboMultiRadarSelect->count(), 0, 60000);
    // Instance 0 is also a real first stream, so only the empty serial tells that nothing is
    // selected.
    QCOMPARE(m_panel->SelectedSerial(), QString());
    QCOMPARE(m_panel->SelectedInstance(), 0u);
    QCOMPARE(m_form->_comboMultiRadarSelect->currentText(), QString());

    // The chosen entry is gone: after the next query the first entry is current.
    m_form->pushMultiRadarQuery->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_form->_comboMultiRadarSelect->count(), 3, 60000);
    QCOMPARE(m_form->_comboMultiRadarSelect->currentIndex(), 0);
    QCOMPARE(m_panel->SelectedSerial(), QStringLiteral("SIMR-0001"));
}

void tst_MultiRadar::connectButtonEmitsConnectChanged()
{
    QSignalSpy spy(m_panel, &tMultiRadar::ConnectChanged);
    m_form->pushMultiRadarConnect->click();
    m_form->pushMultiRadarConnect->click();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    // Setting the state from code moves the button but must not signal: the count stays at the two
    // from the clicks.
    m_panel->SetConnectChecked(true);
    QVERIFY(m_form->pushMultiRadarConnect->isChecked());
    QCOMPARE(spy.count(), 2);
}

QTEST_MAIN(tst_MultiRadar)
#include "tst_multiradar.moc"
