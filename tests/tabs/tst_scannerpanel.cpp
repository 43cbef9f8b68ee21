// The scanner panel of the main window against a simulated radar: the range
// controls show the radar's range and only the ranges it has, a typed range
// goes out once, and without a radar the panel shows none.
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "TabTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

class tst_ScannerPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectionShowsTheRadarsRange();
    void rangeChangeSendsOnce_data();
    void rangeChangeSendsOnce();
    void withoutRadarThePanelShowsNone();
    void reconnectionShowsTheRadarAgain();

private:
    ConnectedStation* m_station = nullptr;
};

void tst_ScannerPanel::initTestCase()
{
    // A 48 Nm radar at 1 Nm.
    m_station = new ConnectedStation("radar serial=SIMR-0001 model=V4 warmup=0 mode=transmit range=1852\n"
                                     "discovery delay=0.05\n");
    QVERIFY(m_station->connect());
    QTRY_COMPARE_WITH_TIMEOUT(m_station->form()->editScannerState->text(), QStringLiteral("Transmit"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->form()->editScannerRange->text(), QStringLiteral("1852.0 m "), 30000);
}

void tst_ScannerPanel::cleanupTestCase()
{
    delete m_station;
}

void tst_ScannerPanel::connectionShowsTheRadarsRange()
{
    Ui::GUIDemo* f = m_station->form();
    QCOMPARE(f->spinScannerRange->value(), 1852);
    QCOMPARE(f->comboScannerRange->currentText(), QStringLiteral("1 Nm"));
    // Up to the radar's 48 Nm and no further.
    QTRY_COMPARE_WITH_TIMEOUT(f->comboScannerRange->count(), 21, 30000);
    QCOMPARE(f->comboScannerRange->itemText(20), QStringLiteral("48 Nm"));
    QCOMPARE(f->comboScannerRange->currentText(), QStringLiteral("1 Nm"));
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("QueryAll()")});
}

void tst_ScannerPanel::rangeChangeSendsOnce_data()
{
    QTest::addColumn<QString>("typed"); // empty: chosen from the list instead
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("listed");
    QTest::newRow("typed 2 Nm") << "3704" << -1 << 3704 << "2 Nm";
    QTest::newRow("typed between entries") << "1000" << -1 << 1000 << "";
    QTest::newRow("chosen 3 Nm") << "" << 12 << 5556 << "3 Nm";
}

void tst_ScannerPanel::rangeChangeSendsOnce()
{
    QFETCH(QString, typed);
    QFETCH(int, item);
    QFETCH(int, range);
    QFETCH(QString, listed);
    Ui::GUIDemo* f = m_station->form();
    m_station->log().take();
    if (typed.isEmpty()) {
        f->comboScannerRange->setCurrentIndex(item);
    } else {
        f->spinScannerRange->selectAll();
        QTest::keyClicks(f->spinScannerRange, typed);
        // Nothing goes out while the operator is still typing.
        QCOMPARE(m_station->log().take(), QStringList());
        QTest::keyClick(f->spinScannerRange, Qt::Key_Return);
    }
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("SetRange(%1)").arg(range)});
    QCOMPARE(f->spinScannerRange->value(), range);
    QCOMPARE(f->comboScannerRange->currentText(), listed);
    QTRY_COMPARE_WITH_TIMEOUT(f->editScannerRange->text(), QStringLiteral("%1.0 m ").arg(range), 30000);
    QCOMPARE(m_station->log().take(), QStringList());
}

void tst_ScannerPanel::withoutRadarThePanelShowsNone()
{
    Ui::GUIDemo* f = m_station->form();
    QVERIFY(!f->labelVesRadarSWVersion->text().isEmpty());
    m_station->disconnect();
    QVERIFY(!f->groupScanner->isEnabled());
    for (QLineEdit* edit : {f->editScannerState, f->editScannerRange, f->editScannerType})
        QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName() + QLatin1String(": ") + edit->text()));
    for (QLabel* label : {f->labelVesRadarSWVersion, f->labelMaxRange, f->labelScannerSWVersion})
        QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName() + QLatin1String(": ") + label->text()));
    QVERIFY(!f->checkScannerTransmit->isChecked());
    QVERIFY(!f->checkScannerPower->isChecked());
    // Nothing about a radar it no longer has, and nothing sent.
    QTest::qWait(300);
    QVERIFY(f->editScannerState->text().isEmpty());
    QCOMPARE(m_station->log().take(), QStringList());
    m_station->shoot(f->tabImage, QStringLiteral("scanner-disconnected"));
}

void tst_ScannerPanel::reconnectionShowsTheRadarAgain()
{
    Ui::GUIDemo* f = m_station->form();
    QVERIFY(m_station->connect());
    QTRY_COMPARE_WITH_TIMEOUT(f->editScannerState->text(), QStringLiteral("Transmit"), 30000);
    // The radar is still at the last range sent, and the controls say so.
    QTRY_COMPARE_WITH_TIMEOUT(f->spinScannerRange->value(), 5556, 30000);
    QCOMPARE(f->comboScannerRange->currentText(), QStringLiteral("3 Nm"));
    QTRY_VERIFY_WITH_TIMEOUT(!f->labelVesRadarSWVersion->text().isEmpty(), 30000);
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("QueryAll()")});
}

QTEST_MAIN(tst_ScannerPanel)
#include "tst_scannerpanel.moc"
