// Connection failures injected into the simulated radars: the message names
// the client that failed, the Connect button is unchecked and the radar status
// record is left alone. The fault comes from CONNECT_FAULT (image, tracking
// or both), so one executable serves the three cases as three test runs.
#include "cmdport/tRadarStatus.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TestDataRoot.h"

#include <QtTest>

class tst_ConnectFailure : public QObject
{
    Q_OBJECT
private slots:
    void messageNamesTheFailedClient();
};

void tst_ConnectFailure::messageNamesTheFailedClient()
{
    const QByteArray fault = qgetenv("CONNECT_FAULT");
    QByteArray faults;
    QString expected;
    if (fault == "image") {
        faults = "fault connect=image result=-10\n";
        expected = "Initialisation of Image Client for Radar \"SIMR-0002 B\" failed with error EUnknownRadar";
    } else if (fault == "tracking") {
        faults = "fault connect=tracking result=-77\n";
        expected = "Initialisation of Target-Tracking Client for Radar \"SIMR-0002 B\" failed with error -77";
    } else {
        faults = "fault connect=image result=-3\nfault connect=tracking result=-3\n";
        expected = "Initialisation of Image and Target-Tracking Clients for Radar \"SIMR-0002 B\" failed with "
                   "errors ETimedOut and ETimedOut resp";
    }
    TestDataRoot root;
    useScenario(root.path() + "/scenario.txt",
                "radar serial=SIMR-0002 model=V6D streams=2 warmup=1\ndiscovery delay=0.05\n" + faults);
    root.writeConfig("tolvik_radar=\n");
    GUIDemo window;
    QComboBox* list = window.Form()->_comboMultiRadarSelect;
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 2, 5000);
    QCOMPARE(list->itemText(0), QStringLiteral("SIMR-0002 A"));
    list->setCurrentIndex(1);

    const tRadarStatus before = tRadarStatus::snapshot();
    // The click checks the button and connects at once (direct connection).
    const QStringList box = answerMessageBox([&] { window.Form()->pushMultiRadarConnect->click(); });
    QCOMPARE(box.value(0), QStringLiteral("Error"));
    QCOMPARE(box.value(1), expected);
    QVERIFY(!window.Form()->pushMultiRadarConnect->isChecked());
    const tRadarStatus after = tRadarStatus::snapshot();
    QCOMPARE(after.health, before.health);
    QCOMPARE(after.power, before.power);
    QCOMPARE(after.rpm, before.rpm);
    QVERIFY(after.serial.isEmpty());
    QVERIFY(!after.imageClient);
    QVERIFY(!window.ImageClient()->IsConnected());
    QVERIFY(!window.TrackingClient()->IsConnected());
}

QTEST_MAIN(tst_ConnectFailure)
#include "tst_connectfailure.moc"
