// The performance monitor page against a simulated Doppler radar: controls
// limited by the radar's features, the first report moves them, later ones
// only the displays, and a choice reaches the radar.
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TabTestSupport.h"
#include "TestDataRoot.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

class tst_TabPerfMonitor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void followsTheRadar();
    void typedValueIsSentOnce_data();
    void typedValueIsSentOnce();

private:
    // The radar's request log is one file for the whole process, named
    // before the first request.
    TestDataRoot* m_logRoot = nullptr;
    RequestLog* m_log = nullptr;
};

void tst_TabPerfMonitor::initTestCase()
{
    m_logRoot = new TestDataRoot;
    m_log = new RequestLog(m_logRoot->path() + QStringLiteral("/requests.log"));
}

void tst_TabPerfMonitor::cleanupTestCase()
{
    delete m_log;
    delete m_logRoot;
}

void tst_TabPerfMonitor::followsTheRadar()
{
    TestDataRoot root;
    useTwoRadars(root);
    GUIDemo window;
    Ui::GUIDemo* form = window.Form();
    QWidget* page = form->tabPerfMonitor;
    QCOMPARE(connectEntry(window, 2, 0), QStringLiteral("<none>"));
    QVERIFY(page->isEnabled());
    auto edit = [page](const char* name) { return page->findChild<QLineEdit*>(name)->text(); };
    QSpinBox* noiseRange = page->findChild<QSpinBox*>("spinPMNoiseRange");
    QComboBox* mode = page->findChild<QComboBox*>("comboPMMode");

    // Features 56 and 64 limit the distances to 5..50 m, slider included.
    QTRY_COMPARE_WITH_TIMEOUT(noiseRange->maximum(), 50, 5000);
    QCOMPARE(noiseRange->minimum(), 5);
    QCOMPARE(page->findChild<QSlider*>("sliderPMNoiseRange")->maximum(), 50);
    QCOMPARE(page->findChild<QSpinBox*>("spinPMNoiseRing")->maximum(), 50);
    QVERIFY(mode->isEnabled());
    // The radar's first report moves the controls.
    QTRY_COMPARE_WITH_TIMEOUT(edit("editPMNoiseRange"), QStringLiteral("10"), 5000);
    QCOMPARE(noiseRange->value(), 10);
    QCOMPARE(edit("editPMMode"), QStringLiteral("0"));

    // A choice by the user reaches the radar, which reports it back.
    mode->setCurrentIndex(1);
    QTest::qWait(300);
    QCOMPARE(edit("editPMMode"), QStringLiteral("0")); // a change by the program sends nothing
    mode->activated(1);
    QTRY_COMPARE_WITH_TIMEOUT(edit("editPMMode"), QStringLiteral("1"), 5000);
    noiseRange->setValue(30);
    QTRY_COMPARE_WITH_TIMEOUT(edit("editPMNoiseRange"), QStringLiteral("30"), 5000);
    QComboBox* persist = page->findChild<QComboBox*>("comboPMPersist");
    persist->setCurrentIndex(2);
    persist->activated(2);
    QTRY_COMPARE_WITH_TIMEOUT(edit("editPMPersist"), QStringLiteral("2"), 5000);

    // Later reports, here from another station, refresh only the displays.
    Vesmar::RadarSDK::tImageClient other;
    QCOMPARE(other.Connect("SIMD-0001", 0), Vesmar::RadarSDK::EOK);
    other.SetPerformanceMonitorPersist(1);
    other.SetPerformanceMonitorNoiseRange(40);
    QTRY_COMPARE_WITH_TIMEOUT(edit("editPMNoiseRange"), QStringLiteral("40"), 5000);
    QCOMPARE(edit("editPMPersist"), QStringLiteral("1"));
    QCOMPARE(persist->currentIndex(), 2);
    QCOMPARE(noiseRange->value(), 30);
    other.Disconnect();
    saveShot(&window, form->tabs, page, "perfmonitor.png");
    form->pushMultiRadarConnect->click();
    QVERIFY(!page->isEnabled());

    // A radar without a performance monitor: nothing to set, and its zeros,
    // not the previous radar's values, on the displays.
    QCOMPARE(connectEntry(window, 2, 1), QStringLiteral("<none>"));
    QTRY_COMPARE_WITH_TIMEOUT(edit("editPMNoiseRange"), QStringLiteral("0"), 5000);
    QCOMPARE(edit("editPMPersist"), QStringLiteral("0"));
    // Each feature arrives in a report of its own, so wait for all of them.
    QTRY_VERIFY_WITH_TIMEOUT(!page->findChild<QLabel*>("labelPMMode")->isEnabled()
                                 && !page->findChild<QLabel*>("labelPMNoiseRange")->isEnabled(),
                             5000);
    QVERIFY(page->findChild<QComboBox*>("comboPMMode")->testAttribute(Qt::WA_ForceDisabled));
    QVERIFY(noiseRange->testAttribute(Qt::WA_ForceDisabled));
    form->pushMultiRadarConnect->click();
}

void tst_TabPerfMonitor::typedValueIsSentOnce_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("request");
    QTest::newRow("noise range") << "spinPMNoiseRange" << "45" << "SetPerformanceMonitorNoiseRange(45)";
    QTest::newRow("noise ring") << "spinPMNoiseRing" << "25" << "SetPerformanceMonitorNoiseRing(25)";
}

void tst_TabPerfMonitor::typedValueIsSentOnce()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, request);
    RequestLog& log = *m_log;
    TestDataRoot root;
    useTwoRadars(root);
    GUIDemo window;
    QCOMPARE(connectEntry(window, 2, 0), QStringLiteral("<none>"));
    auto* spin = window.Form()->tabPerfMonitor->findChild<QSpinBox*>(control);
    QVERIFY(spin);
    // The radar outlives the window within this process: wait for whatever it
    // has now to reach the control.
    auto* edit = window.Form()->tabPerfMonitor->findChild<QLineEdit*>(QStringLiteral("edit") + control.mid(4));
    QVERIFY(edit);
    QTRY_COMPARE_WITH_TIMEOUT(spin->maximum(), 50, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!edit->text().isEmpty() && spin->value() == edit->text().toInt(), 30000);
    QVERIFY(QString::number(spin->value()) != typed);
    log.take();
    // Digit by digit: nothing goes out until the value is entered.
    spin->selectAll();
    QTest::keyClicks(spin, typed);
    QCOMPARE(log.take(), QStringList());
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(log.take(), QStringList{request});
    window.Form()->pushMultiRadarConnect->click();
}

QTEST_MAIN(tst_TabPerfMonitor)
#include "tst_tabperfmonitor.moc"
