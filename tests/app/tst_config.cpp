/*
 * Checks the configuration getters against real files, giving each test or data row its own data
 * root so that no file carries over. The getters go back to the file on each call, creating it
 * with the defaults when it is absent and falling back to the same defaults when a value is
 * missing or unusable. The later tests put that path under stress: a directory in the file's
 * place, eight callers creating the file at once, and a FIFO that would block a plain open.
 */
#include "app/AutoConnectSettings.h"
#include "app/Config.h"
#include "TestDataRoot.h"

#include <QDate>
#include <QFileInfo>
#include <QtConcurrent>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

class tst_Config : public QObject
{
    Q_OBJECT
private slots:
    void dataRootRule_data();
    void dataRootRule();
    void firstUseWritesDefaultFileAndDirectories();
    void existingFileIsNeverRewritten();
    void getters_data();
    void getters();
    void unreadableOrMissingKeyGivesDefaults();
    void racingCreatorsWriteTheFileWholeOnce();
    void specialFileGivesDefaultsWithoutWaiting();
};

// A colon as the second character marks a drive, and the root is then just those two characters:
// "C:/Users/op/bin" gives "C:". In "/a:b" the colon is third, so the whole path stays, and "/" has
// no second character to look at.
void tst_Config::dataRootRule_data()
{
    QTest::addColumn<QString>("workingDirectory");
    QTest::addColumn<QString>("root");
    QTest::newRow("posix path") << "/opt/station" << "/opt/station";
    QTest::newRow("drive path") << "C:/Users/op/bin" << "C:";
    QTest::newRow("bare drive") << "D:" << "D:";
    QTest::newRow("colon later") << "/a:b" << "/a:b";
    QTest::newRow("single char") << "/" << "/";
}

void tst_Config::dataRootRule()
{
    QFETCH(QString, workingDirectory);
    QFETCH(QString, root);
    QCOMPARE(dataRootFor(workingDirectory), root);
}

void tst_Config::firstUseWritesDefaultFileAndDirectories()
{
    TestDataRoot root;
    QVERIFY(!QFileInfo::exists(root.configPath()));
    // Asking for one value is enough to create both the dated directory and the file; no separate
    // setup call is made.
    QCOMPARE(configCommandPort(), 50401);

    QVERIFY(QFileInfo(root.path() + "/data/radar/" + QDate::currentDate().toString("yyyy-MM-dd")).isDir());
    QFile file(root.configPath());
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // The whole text is compared, so a change to the order of the keys, a default or a blank line
    // fails here. Text mode turns CRLF into a newline, which keeps the comparison the same on each
    // platform.
    QCOMPARE(QString::fromLatin1(file.readAll()),
             QStringLiteral("[General]\n\nradar_command_port=50401\n\ntolvik_radar=nnnnnn\n\n"
                            "tolvik_file_format=rdr,yyyymmdd,hhmmss,rpm,range_m,gain,ftc,sea,rain,scan_no,img_size_px,.png\n\n"
                            "tolvik_reduced_filesize=512\n\ntolvik_title=Brevant\n\n"));
}

void tst_Config::existingFileIsNeverRewritten()
{
    TestDataRoot root;
    // The file holds a single key on purpose: the missing ones must not be added to it when a
    // getter runs.
    root.writeConfig("tolvik_title=Harbour Watch\n");
    QCOMPARE(configTitle(), QStringLiteral("Harbour Watch"));
    QFile file(root.configPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("tolvik_title=Harbour Watch\n"));

    // Deleted while running: the next getter recreates the default.
    file.close();
    // The file is closed first because Windows refuses to remove one that is still open.
    QVERIFY(QFile::remove(root.configPath()));
    QCOMPARE(configTitle(), QStringLiteral("Brevant"));
    QVERIFY(QFileInfo::exists(root.configPath()));
}

// Each row gives a file's content and what all four getters must return for it, so a row about one
// key also shows that the others keep their defaults.
void tst_Config::getters_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("reduced");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("format");

    const QString defFormat = QString::fromLatin1(kDefaultFileFormat);
    QTest::newRow("empty file") << QByteArray() << 50401 << 512 << "Brevant" << defFormat;
    // A port must be a number above zero; 0, -5 and "abc" all lead back to 50401.
    QTest::newRow("zero port") << QByteArray("radar_command_port=0\n") << 50401 << 512 << "Brevant" << defFormat;
    QTest::newRow("negative port") << QByteArray("radar_command_port=-5\n") << 50401 << 512 << "Brevant" << defFormat;
    QTest::newRow("text port") << QByteArray("radar_command_port=abc\n") << 50401 << 512 << "Brevant" << defFormat;
    // The key must be followed directly by the equals sign. With a blank between them the line
    // does not count, and 6000 is ignored; blanks after the value, as in the next row, do no harm.
    QTest::newRow("blank before =") << QByteArray("radar_command_port = 6000\n") << 50401 << 512 << "Brevant"
                                    << defFormat;
    QTest::newRow("trailing blanks") << QByteArray("radar_command_port=6000   \n") << 6000 << 512 << "Brevant"
                                     << defFormat;
    QTest::newRow("first line wins") << QByteArray("radar_command_port=6001\nradar_command_port=6002\n") << 6001
                                     << 512 << "Brevant" << defFormat;
    // Section headings play no part in the lookup: a key is found under whichever heading it
    // stands.
    QTest::newRow("under any section") << QByteArray("[Other]\ntolvik_reduced_filesize=300\n[More]\n") << 50401
                                       << 300 << "Brevant" << defFormat;
    QTest::newRow("commented key") << QByteArray("#radar_command_port=6000\n# tolvik_title=X\n") << 50401 << 512
                                   << "Brevant" << defFormat;
    // An empty title counts as missing and gives the default, while a format of two quotes below
    // is a deliberate empty value and stays empty.
    QTest::newRow("empty title") << QByteArray("tolvik_title=\n") << 50401 << 512 << "Brevant" << defFormat;
    QTest::newRow("key is a prefix") << QByteArray("tolvik_title_old=X\n") << 50401 << 512 << "Brevant" << defFormat;
    QTest::newRow("quoted format") << QByteArray("tolvik_file_format=\"rdr,scan_no,.png\"\n") << 50401 << 512
                                   << "Brevant" << "rdr,scan_no,.png";
    QTest::newRow("two quotes") << QByteArray("tolvik_file_format=\"\"\n") << 50401 << 512 << "Brevant" << "";
    // Quotes are taken off only as a pair, so a lone quote is kept as the value itself.
    QTest::newRow("one quote") << QByteArray("tolvik_file_format=\"\n") << 50401 << 512 << "Brevant" << "\"";
    QTest::newRow("CRLF lines") << QByteArray("radar_command_port=7000\r\ntolvik_title=Dock 4\r\n") << 7000 << 512
                                << "Dock 4" << defFormat;
}

void tst_Config::getters()
{
    QFETCH(QByteArray, content);
    TestDataRoot root;
    root.writeConfig(content);
    // QTEST compares the result with the named column of the current row.
    QTEST(configCommandPort(), "port");
    QTEST(configReducedFileSize(), "reduced");
    QTEST(configTitle(), "title");
    QTEST(configFileFormat(), "format");
}

void tst_Config::unreadableOrMissingKeyGivesDefaults()
{
    TestDataRoot root;
    // The plain reader returns an empty string when there is no file; putting in the default is
    // the work of the getters above it.
    QCOMPARE(readConfigValue(root.path() + "/no/such/file.txt", "tolvik_title"), QString());
    // A directory where the file should be: it cannot be created nor read.
    QDir().mkpath(root.configPath());
    QCOMPARE(configCommandPort(), 50401);
    QCOMPARE(configTitle(), QStringLiteral("Brevant"));
}

void tst_Config::racingCreatorsWriteTheFileWholeOnce()
{
    TestDataRoot root;
    // With the directories made beforehand, the callers race only for the file.
    ensureDataDirectories();
    for (int round = 0; round < 20; ++round) {
        QFile::remove(root.configPath());
        QList<QFuture<int>> results;
        for (int t = 0; t < 8; ++t)
            results << QtConcurrent::run([] { return configReducedFileSize(); });
        // Taking each result waits for its task, so all eight are done before the file is read.
        // The written file and the fallback both give 512, so it is the content checks below that
        // show a single, complete write.
        for (auto& r : results)
            QCOMPARE(r.result(), 512);
        QFile file(root.configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QCOMPARE(content.count("[General]"), 1);
        QCOMPARE(content.count("tolvik_title=Brevant"), 1);
        QVERIFY(content.endsWith("tolvik_title=Brevant\n\n"));
    }
}

void tst_Config::specialFileGivesDefaultsWithoutWaiting()
{
#ifdef Q_OS_UNIX
    TestDataRoot root;
    ensureDataDirectories();
    const QByteArray path = root.configPath().toLocal8Bit();
    // Opening a FIFO for reading normally blocks until a writer opens it, so a reader that does
    // not check the file type would hang here.
    QVERIFY(mkfifo(path.constData(), 0600) == 0);

    // Both readers run on pool threads, which leaves this thread free to time them and to release
    // them if they block.
    QFuture<int> port = QtConcurrent::run([] { return configCommandPort(); });
    tAutoConnectSettings settings;
    // A value set beforehand shows that a failed read leaves the caller's settings untouched.
    settings.configuredSerial = QStringLiteral("kept");
    QFuture<bool> autoConnect =
        QtConcurrent::run([&settings, &root] { return readAutoConnectSettings(settings, root.configPath()); });
    const bool done = QTest::qWaitFor([&] { return port.isFinished() && autoConnect.isFinished(); }, 3000);
    // A reader stuck opening the FIFO is let go by a writer that comes and goes.
    while (!port.isFinished() || !autoConnect.isFinished()) {
        // A non-blocking open for writing fails while nobody reads. When it succeeds, the waiting
        // reader's open returns, and the close then gives it an end of file.
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        QTest::qWait(20);
    }
    // The verdict was taken before the release loop but is checked only now: a failing check
    // returns at once, and the tasks still hold references to the local settings and root.
    QVERIFY2(done, "a reader waited on the FIFO");
    QCOMPARE(port.result(), 50401);
    QVERIFY(!autoConnect.result());
    QCOMPARE(settings.configuredSerial, QStringLiteral("kept"));

    QFile log(dataDirectory() + "Log_Radar_" + QDate::currentDate().toString("yyyy-MM-dd") + "_0.txt");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Both readers must leave their own line in the log, so that falling back to the defaults does
    // not go unnoticed.
    QVERIFY(text.contains("[APP]    config is not a regular file, using the defaults: " + path));
    QVERIFY(text.contains("[AUTO]   Cannot open config: " + path));
#else
    QSKIP("FIFOs are made here with POSIX calls");
#endif
}

QTEST_GUILESS_MAIN(tst_Config)
#include "tst_config.moc"
