// The upgrader page against the simulated radar's upgrade: stages, progress,
// running time, the warnings, and packages the radar refuses.
#include "radarlink/GUIDemo.h"
#include "tabs/tTabUpgrader.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "ReportRecorder.h"
#include "TabTestSupport.h"
#include "TestDataRoot.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <cstring>
#include <thread>

using namespace Vesmar::RadarSDK;

namespace {

// Runs real upgrades of one simulated radar through the upgrader page and checks the stages,
// messages, progress, running time and warnings it shows. A single client stays connected from
// initTestCase() to cleanupTestCase() and records what the radar itself reports, while init() and
// cleanup() give every test and data row a new page. Package() and writeFile() produce the files,
// and choose() hands them to the page as an operator would. The radar keeps its installed software
// between tests, so each test that starts an upgrade waits for its end, and the main window test
// relies on the version installed before it.
const char* const kSerial = "UPG-1";

// A package as the radar maker builds them: header, then the payload.
QByteArray Package(const char* magic, const char* model, uint32_t declaredPayload, int actualPayload,
                   uint32_t build = 321)
{
    tUpgradePackageHeader header;
    // Zeroes the fields not set below and the ends of the two texts, so equal arguments give equal
    // bytes.
    std::memset(&header, 0, sizeof header);
    std::strncpy(header.magic, magic, sizeof header.magic);
    header.swVersionHigh = 4;
    header.swVersionLow = 7;
    header.swBuild = build;
    // Declared and actual size are separate arguments so that a package can lie about its length:
    // 4096 declared with 100 bytes appended is the truncated case.
    header.payloadSize = declaredPayload;
    // One byte is held back so that the zero from memset always ends the model name, even when the
    // name is too long for the field.
    std::strncpy(header.model, model, sizeof header.model - 1);
    QByteArray bytes(reinterpret_cast<const char*>(&header), int(sizeof header));
    bytes.append(QByteArray(actualPayload, 'x'));
    return bytes;
}

} // namespace

class tst_TabUpgrader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void upgradeButtonNeedsRadarAndFile();
    void upgradeRunsToFinished_data();
    void upgradeRunsToFinished();
    void badPackageEndsInError_data();
    void badPackageEndsInError();
    void runningTimeStopsAfterTenMinutes();
    void missingFileAndRefusedStartWarn();
    void stageReportsOutsideTheTable();
    void mainWindowUpgradesTheConnectedRadar();
    void cleanupTestCase();

private:
    // The name may contain a folder, which must already exist. The file is closed when the
    // function returns, so its contents are complete before the page or the library opens it. An
    // existing file of the same name is replaced.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_root->path() + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }
    // In a debug build the assertion stops at a name the page does not have, before the null
    // pointer is used.
    template <typename T> T* find(const char* name) const
    {
        T* w = m_page->findChild<T*>(name);
        Q_ASSERT(w);
        return w;
    }
    QString text(const char* label) const { return find<QLabel>(label)->text(); }
    void choose(const QString& path)
    {
        // setText() alone does not count as finished editing; the Return key makes the line edit
        // report it, and only then does the page look at the file.
        find<QLineEdit>("lineEditFilename")->setText(path);
        QTest::keyClick(find<QLineEdit>("lineEditFilename"), Qt::Key_Return);
    }
    // Takes the first QTimer found below the tab, so it relies on the running-time timer being the
    // only one there.
    bool timerRunning() const { return m_tab->findChild<QTimer*>()->isActive(); }

    TestDataRoot* m_root = nullptr;
    tImageClient* m_client = nullptr;
    // A member and not a local, because the client reports to it across all tests; it is removed
    // from the client before either is destroyed.
    ReportRecorder m_reports;
    QWidget* m_window = nullptr;
    QWidget* m_page = nullptr;
    tTabUpgrader* m_tab = nullptr;
    QStringList m_stages; // as the page received them
};

void tst_TabUpgrader::initTestCase()
{
    m_root = new TestDataRoot;
    // Ten times faster: an upgrade takes about a second.
    useScenario(m_root->path() + "/scenario.txt", "timescale factor=10\n"
                                                  "radar serial=UPG-1 model=V4 warmup=0 mode=standby\n");
    m_client = new tImageClient;
    m_client->AddStateObserver(&m_reports);
    QCOMPARE(m_client->Connect(kSerial, 0), EOK);
    m_client->QueryAll();
    // Waits until the radar has reported its starting version 3, so that the 4 expected after an
    // upgrade is a real change.
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.Properties().swVersionHigh, 3u, 5000);
}

void tst_TabUpgrader::cleanupTestCase()
{
    m_client->Disconnect();
    m_client->RemoveStateObserver(&m_reports);
    delete m_client;
    delete m_root;
}

// Runs before each data row too, so no row sees the labels, the file name or the stages of the one
// before. The page starts disabled and it is up to SetSerial() to enable it.
void tst_TabUpgrader::init()
{
    m_window = new QWidget;
    m_window->resize(900, 300);
    m_page = new QWidget(m_window);
    m_page->setEnabled(false);
    (new QVBoxLayout(m_window))->addWidget(m_page);
    m_tab = new tTabUpgrader(m_window, m_page);
    m_stages.clear();
    // With this object as context the lambda runs in the test's thread, even if the signal is
    // emitted from another one, so m_stages needs no lock.
    connect(m_tab, &tTabUpgrader::StageUpdate, this,
            [this](eUpgradeStage stage, const QString&) { m_stages << tTabUpgrader::StageName(stage); });
}

void tst_TabUpgrader::cleanup()
{
    // The tab goes first, while the window and the page it was given still exist.
    delete m_tab;
    delete m_window;
}

void tst_TabUpgrader::upgradeButtonNeedsRadarAndFile()
{
    // init() creates the page without a name, so this one was set while the tab was built.
    QCOMPARE(m_page->objectName(), QStringLiteral("tabUpgrader"));
    QPushButton* upgrade = find<QPushButton>("pushUpgrade");
    const QString path = writeFile("good.riw", Package("QRVPKG1", "", 16, 16));
    QLineEdit* name = find<QLineEdit>("lineEditFilename");

    m_tab->SetSerial(kSerial);
    QVERIFY(m_page->isEnabled());
    name->setText(path);
    QVERIFY(!upgrade->isEnabled()); // only once editing has finished
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(upgrade->isEnabled());
    // A finished edit is checked against the disk: a path without a file disables the button
    // again.
    choose(path + ".missing");
    QVERIFY(!upgrade->isEnabled());

    // The file dialog stands in for the operator's choice.
    QWidget* dialogParent = nullptr;
    QString picked = path;
    // Both locals are captured by reference, so clearing picked below changes what the next click
    // on Browse returns.
    m_tab->SetFileChooser([&](QWidget* parent) {
        dialogParent = parent;
        return picked;
    });
    find<QPushButton>("buttonBrowse")->click();
    QCOMPARE(dialogParent, m_page);
    QCOMPARE(name->text(), path);
    QVERIFY(upgrade->isEnabled());
    picked.clear(); // cancelled: nothing changes
    find<QPushButton>("buttonBrowse")->click();
    QCOMPARE(name->text(), path);

    // The valid file is still chosen, but without a radar it is not enough to keep the button
    // enabled.
    m_tab->ClearSerial();
    QVERIFY(!upgrade->isEnabled());
    QVERIFY(!m_page->isEnabled());
}

void tst_TabUpgrader::upgradeRunsToFinished_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << QString();
    // Passed in the platform's file-name encoding, not as Latin-1.
    QTest::newRow("accented folder") << QStringLiteral("paquets-\u00e9t\u00e9");
}

void tst_TabUpgrader::upgradeRunsToFinished()
{
    QFETCH(QString, folder);
    QString name = QStringLiteral("good.riw");
    if (!folder.isEmpty()) {
        // writeFile() does not create folders, so this has to come first.
        QVERIFY(QDir(m_root->path()).mkpath(folder));
        name = folder + QStringLiteral("/paquet-\u00e9t\u00e9.riw");
    }
    m_tab->SetSerial(kSerial);
    choose(writeFile(name, Package("QRVPKG1", "V4", 4096, 4096)));
    QVERIFY(find<QPushButton>("pushUpgrade")->isEnabled());
    find<QPushButton>("pushUpgrade")->click();
    // The event loop has not run since the click, so the page must show the first stage by the
    // time click() returns.
    QCOMPARE(text("labelStage"), QStringLiteral("Uploading"));
    QCOMPARE(text("labelMessage"), QStringLiteral("Uploading upgrade package..."));
    QVERIFY(timerRunning());

    QTRY_COMPARE_WITH_TIMEOUT(text("labelStage"), QStringLiteral("Finished"), 10000);
    // Comparing the complete list shows that no stage was skipped, repeated or out of order, which
    // the label alone could not.
    QCOMPARE(m_stages, (QStringList{"Uploading", "Configuring", "Installing", "Upgrading", "Rebooting", "Finished"}));
    QCOMPARE(text("labelMessage"), QStringLiteral("Upgrade complete, software 4.7.321"));
    QCOMPARE(find<QProgressBar>("progressBar")->value(), 100);
    QVERIFY(!timerRunning());
    // About a second of radar work, to the nearest second.
    QVERIFY2(QRegularExpression("^Time: 0:0[12]$").match(text("labelDuration")).hasMatch(),
             qPrintable(text("labelDuration")));

    // The radar came back with the new software.
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.Properties().swVersionHigh, 4u, 5000);
    QCOMPARE(m_reports.Properties().swVersionLow, 7u);
    // Also leaves the radar out of its restart and in standby for the next test, which uses the
    // same one.
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.Mode().state, uint32_t(EScannerStandby), 5000);
}

void tst_TabUpgrader::badPackageEndsInError_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong magic") << Package("ZIPFILE", "V4", 16, 16)
                                 << "Upgrade failed: not an upgrade package (bad magic)";
    QTest::newRow("truncated") << Package("QRVPKG1", "V4", 4096, 100) << "Upgrade failed: package truncated";
    // Only the seven characters of the magic, so the length has to be refused before any header
    // field is read.
    QTest::newRow("shorter than a header") << QByteArray("QRVPKG1") << "Upgrade failed: file too short for a package header";
    // The header itself is valid here; the scenario's radar is a V4, so the V6D in the package is
    // what gets it refused.
    QTest::newRow("wrong model") << Package("QRVPKG1", "V6D", 16, 16)
                                 << "Upgrade failed: package is for model V6D, radar is V4";
}

void tst_TabUpgrader::badPackageEndsInError()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, message);
    // Earlier tests may have upgraded the radar already, so the state afterwards is compared with
    // this copy and not with fixed numbers.
    const tProperties before = m_reports.Properties();
    m_tab->SetSerial(kSerial);
    choose(writeFile("bad.riw", package));
    find<QPushButton>("pushUpgrade")->click();
    QTRY_COMPARE_WITH_TIMEOUT(text("labelStage"), QStringLiteral("Error"), 10000);
    QCOMPARE(text("labelMessage"), message);
    // The refusal comes straight after the upload, with no installing stage in between.
    QCOMPARE(m_stages, (QStringList{"Uploading", "Error"}));
    // A failed upgrade is over: its clock stops, at the time it took.
    QVERIFY(!timerRunning());
    QVERIFY2(QRegularExpression("^Time: 0:0[0-2]$").match(text("labelDuration")).hasMatch(),
             qPrintable(text("labelDuration")));
    // The QByteArray makes this a comparison of the text, not of two pointers.
    if (QTest::currentDataTag() == QByteArray("wrong model"))
        saveShot(m_window, nullptr, nullptr, "upgrade-error.png");

    // The radar never went down and still answers.
    QTest::qWait(500);
    QCOMPARE(m_reports.Mode().state, uint32_t(EScannerStandby));
    QCOMPARE(m_reports.Properties().swVersionHigh, before.swVersionHigh);
    QCOMPARE(m_reports.Properties().cycleCount, before.cycleCount);
    QVERIFY(m_client->SetTransmit(true));
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.Mode().state, uint32_t(EScannerTransmit), 5000);
    // Back to standby, as the next row and the following tests expect to find the radar.
    QVERIFY(m_client->SetTransmit(false));
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.Mode().state, uint32_t(EScannerStandby), 5000);
}

void tst_TabUpgrader::runningTimeStopsAfterTenMinutes()
{
    qint64 elapsed_ms = 0;
    // Replaces the clock, so ten minutes can be tested without waiting; the page reads whatever
    // elapsed_ms holds at each tick.
    m_tab->SetElapsedSource([&] { return elapsed_ms; });
    m_tab->SetSerial(kSerial);
    choose(writeFile("good.riw", Package("QRVPKG1", "V4", 4096, 4096)));
    find<QPushButton>("pushUpgrade")->click();
    // The upgrade's reports reach the page only through the event loop: the
    // ticks below all see it running.
    QVERIFY(timerRunning());

    struct tTick
    {
        qint64 ms;
        const char* shown;
        bool running;
    };
    // Times are rounded to the nearest second: 499 ms shows 0:00, 600499 ms is 600 s and still
    // runs, 600500 ms becomes 601 s, shows 10:01 and stops the timer. Going from 65000 back to 499
    // shows that each tick computes the text anew from the clock.
    for (const tTick& tick : {tTick{65000, "Time: 1:05", true}, tTick{499, "Time: 0:00", true},
                              tTick{600499, "Time: 10:00", true}, tTick{600500, "Time: 10:01", false}}) {
        elapsed_ms = tick.ms;
        // Called directly in place of the timer, so each tick happens at a known time.
        m_tab->OnUpdateDuration();
        QCOMPARE(text("labelDuration"), QString::fromLatin1(tick.shown));
        QCOMPARE(timerRunning(), tick.running);
    }
    // The time limit stops only the clock: the upgrade goes on and its stages still reach the
    // page. Waiting here also keeps it from running into the next test.
    QTRY_COMPARE_WITH_TIMEOUT(text("labelStage"), QStringLiteral("Finished"), 10000);
}

void tst_TabUpgrader::missingFileAndRefusedStartWarn()
{
    m_tab->SetSerial(kSerial);
    const QString path = writeFile("gone.riw", Package("QRVPKG1", "", 0, 0));
    choose(path);
    QVERIFY(find<QPushButton>("pushUpgrade")->isEnabled());
    // Removed after it was chosen, so the button is still enabled and the click itself has to
    // notice that the file is gone.
    QFile::remove(path);
    // The answer lists the box's title, text and icon. value() gives an empty string for a missing
    // entry, so if no box appeared the comparison fails instead of reading past the end.
    QStringList box = answerMessageBox([&] { find<QPushButton>("pushUpgrade")->click(); });
    QCOMPARE(box.value(0), QStringLiteral("Upgrade Error"));
    QCOMPARE(box.value(1), QStringLiteral("unable to find file '%1'").arg(path));
    QCOMPARE(box.value(2), QString::number(int(QMessageBox::Warning)));
    QCOMPARE(text("labelStage"), QString()); // nothing was sent

    // The page accepts a serial it cannot check, and the refusal comes only when the upgrade is
    // started. The stage stays empty and the clock must not be left running.
    m_tab->SetSerial("NOPE-9");
    choose(writeFile("good.riw", Package("QRVPKG1", "", 0, 0)));
    box = answerMessageBox([&] { find<QPushButton>("pushUpgrade")->click(); });
    QCOMPARE(box.value(1), QStringLiteral("unable to start upgrade of radar 'NOPE-9' - error EUnknownRadar"));
    QCOMPARE(text("labelStage"), QString());
    QVERIFY(!timerRunning());
}

void tst_TabUpgrader::stageReportsOutsideTheTable()
{
    // As the library would call them, from a thread of its own.
    std::thread library([this] {
        // Stage 4 has no name in the page's table, so its number is shown instead. No upgrade was
        // started here; the page shows the reports all the same.
        m_tab->UpdateStage(eUpgradeStage(4), "half way");
        m_tab->UpdateProgress(42);
    });
    // Joined before the checks, so both calls have returned; the labels change only once the waits
    // below run the event loop.
    library.join();
    QTRY_COMPARE_WITH_TIMEOUT(text("labelStage"), QStringLiteral("Unknown(4)"), 2000);
    QCOMPARE(text("labelMessage"), QStringLiteral("half way"));
    QTRY_COMPARE_WITH_TIMEOUT(find<QProgressBar>("progressBar")->value(), 42, 2000);
    // Idle changes only the message; no message is an empty one.
    m_tab->UpdateStage(EUpgradeIdle, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(text("labelMessage"), QString(), 2000);
    QCOMPARE(text("labelStage"), QStringLiteral("Unknown(4)"));
}

void tst_TabUpgrader::mainWindowUpgradesTheConnectedRadar()
{
    m_root->writeConfig("tolvik_radar=\n");
    GUIDemo window;
    Ui::GUIDemo* form = window.Form();
    QWidget* page = form->tabUpgrader;
    QVERIFY(!page->isEnabled());
    QCOMPARE(connectEntry(window, 1, 0), QStringLiteral("<none>"));
    QVERIFY(page->isEnabled());
    // This is the build the earlier upgrades installed, so the test needs them to have run; the
    // radar's starting version was 3.
    QTRY_VERIFY_WITH_TIMEOUT(form->labelVesRadarSWVersion->text().startsWith("4.7.321"), 5000);

    QLineEdit* name = page->findChild<QLineEdit*>("lineEditFilename");
    // Build 400 differs from the 321 already installed, so the version shown afterwards can only
    // come from this upgrade.
    name->setText(writeFile("next.riw", Package("QRVPKG1", "V4", 64, 64, 400)));
    QTest::keyClick(name, Qt::Key_Return);
    page->findChild<QPushButton*>("pushUpgrade")->click();
    QTRY_COMPARE_WITH_TIMEOUT(page->findChild<QLabel*>("labelStage")->text(), QStringLiteral("Finished"), 10000);
    // After its restart the radar reports the new software to the scanner panel.
    QTRY_VERIFY_WITH_TIMEOUT(form->labelVesRadarSWVersion->text().startsWith("4.7.400"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(form->editScannerState->text(), QStringLiteral("Standby"), 5000);
    saveShot(&window, form->tabs, page, "upgrade-finished.png");

    // Ends the connection: the page and its button are disabled, but the result of the upgrade
    // stays readable.
    form->pushMultiRadarConnect->click();
    QVERIFY(!page->isEnabled());
    QCOMPARE(page->findChild<QLabel*>("labelStage")->text(), QStringLiteral("Finished")); // kept
    QVERIFY(!page->findChild<QPushButton*>("pushUpgrade")->isEnabled());
}

QTEST_MAIN(tst_TabUpgrader)
#include "tst_tabupgrader.moc"
