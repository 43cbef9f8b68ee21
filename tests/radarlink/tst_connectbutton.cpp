// The Connect button against the automatic connection: the button shows the
// connection whatever made it, and the operator can always let the radar go.
#include "app/Config.h"
#include "cmdport/tRadarStatus.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TestDataRoot.h"

#include <QtTest>

class tst_ConnectButton : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void byHandWhileAutomaticWaits();
    void connectRequestWhileConnectedChangesNothing();
    void uncheckingDisconnectsForGood();
    void automaticConnectionChecksTheButton();
    void closedWindowLeavesNothingPublished();
    void cleanupTestCase();

private:
    void newWindow();
    void selectEntry(const QString& text);
    QString logText() const;
    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
};

void tst_ConnectButton::initTestCase()
{
    m_root = new TestDataRoot;
    // The configured radar is listed second, so the automatic connection waits
    // until it is selected.
    useScenario(m_root->path() + "/scenario.txt", "radar serial=SIMR-0002 model=SIM4 streams=1 warmup=1\n"
                                                  "radar serial=SIMR-0001 model=V4 streams=1 warmup=1\n"
                                                  "discovery delay=0.05\n");
    m_root->writeConfig("tolvik_radar=SIMR-0001\n");
    newWindow();
}

void tst_ConnectButton::cleanupTestCase()
{
    delete m_window;
    delete m_root;
}

void tst_ConnectButton::newWindow()
{
    delete m_window;
    m_window = new GUIDemo;
    QTRY_COMPARE_WITH_TIMEOUT(m_window->Form()->_comboMultiRadarSelect->count(), 2, 5000);
}

void tst_ConnectButton::selectEntry(const QString& text)
{
    QComboBox* list = m_window->Form()->_comboMultiRadarSelect;
    list->setCurrentIndex(list->findText(text));
    QCOMPARE(list->currentText(), text);
}

QString tst_ConnectButton::logText() const
{
    QFile file(dataDirectory() + "Log_Radar_" + QDate::currentDate().toString("yyyy-MM-dd") + "_0.txt");
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

void tst_ConnectButton::byHandWhileAutomaticWaits()
{
    QPushButton* button = m_window->Form()->pushMultiRadarConnect;
    QCOMPARE(m_window->Form()->_comboMultiRadarSelect->currentText(), QStringLiteral("SIMR-0002"));
    QCOMPARE(answerMessageBox([button] { button->click(); }).value(0), QStringLiteral("<none>"));
    QVERIFY(button->isChecked());
    QCOMPARE(tRadarStatus::snapshot().serial, QStringLiteral("SIMR-0002"));

    // Selecting the configured radar now must not make the automatic
    // connection try again over the operator's connection.
    selectEntry("SIMR-0001");
    const QStringList box = answerMessageBox([] { QTest::qWait(2500); });
    QCOMPARE(box.value(0), QStringLiteral("<none>"));
    QVERIFY(button->isChecked());
    QCOMPARE(tRadarStatus::snapshot().serial, QStringLiteral("SIMR-0002"));
    QVERIFY(m_window->ImageClient()->IsConnected());
    QVERIFY(logText().contains("[AUTO]   already connected, skip"));
}

void tst_ConnectButton::connectRequestWhileConnectedChangesNothing()
{
    const QStringList box = answerMessageBox([this] { m_window->MultiRadar_ConnectChanged(true); });
    QCOMPARE(box.value(0), QStringLiteral("<none>"));
    QVERIFY(m_window->Form()->pushMultiRadarConnect->isChecked());
    const tRadarStatus s = tRadarStatus::snapshot();
    QVERIFY(s.health);
    QCOMPARE(s.serial, QStringLiteral("SIMR-0002"));
    QCOMPARE(s.imageClient, m_window->ImageClient());
    QVERIFY(m_window->ImageClient()->IsConnected());
    QVERIFY(m_window->TrackingClient()->IsConnected());
}

void tst_ConnectButton::uncheckingDisconnectsForGood()
{
    QPushButton* button = m_window->Form()->pushMultiRadarConnect;
    button->click();
    QVERIFY(!button->isChecked());
    QVERIFY(!tRadarStatus::snapshot().health);
    QVERIFY(!m_window->ImageClient()->IsConnected());
    // The configured radar is selected, but the automatic connection has
    // given way to the operator and does not take the radar again.
    QTest::qWait(1500);
    QVERIFY(!tRadarStatus::snapshot().health);
    QVERIFY(!button->isChecked());

    // Pressed again it connects to the selected radar, and again lets it go.
    QCOMPARE(answerMessageBox([button] { button->click(); }).value(0), QStringLiteral("<none>"));
    QVERIFY(button->isChecked());
    QCOMPARE(tRadarStatus::snapshot().serial, QStringLiteral("SIMR-0001"));
    button->click();
    QVERIFY(!button->isChecked());
    QVERIFY(!m_window->ImageClient()->IsConnected());
}

void tst_ConnectButton::automaticConnectionChecksTheButton()
{
    newWindow();
    QPushButton* button = m_window->Form()->pushMultiRadarConnect;
    QVERIFY(!button->isChecked());
    selectEntry("SIMR-0001");
    QTRY_VERIFY_WITH_TIMEOUT(tRadarStatus::snapshot().health, 5000);
    QCOMPARE(tRadarStatus::snapshot().serial, QStringLiteral("SIMR-0001"));
    QVERIFY(button->isChecked());

    // The operator takes the radar back with one press.
    button->click();
    QVERIFY(!button->isChecked());
    QVERIFY(!tRadarStatus::snapshot().health);
    QVERIFY(!m_window->ImageClient()->IsConnected());
}

void tst_ConnectButton::closedWindowLeavesNothingPublished()
{
    QCOMPARE(answerMessageBox([this] { m_window->Form()->pushMultiRadarConnect->click(); }).value(0),
             QStringLiteral("<none>"));
    QCOMPARE(tRadarStatus::snapshot().imageClient, m_window->ImageClient());
    QVERIFY(tRadarStatus::snapshot().scannerPanel);
    // Gone while connected: the command port must find neither the client nor the panel.
    delete m_window;
    m_window = nullptr;
    const tRadarStatus s = tRadarStatus::snapshot();
    QVERIFY(!s.imageClient);
    QVERIFY(!s.scannerPanel);
}

QTEST_MAIN(tst_ConnectButton)
#include "tst_connectbutton.moc"
