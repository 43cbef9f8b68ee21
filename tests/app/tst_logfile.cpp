/*
 * Checks how log lines reach the day's numbered files, by writing through logLine and reading the
 * files back from disk. A line goes to the lowest-numbered file of the day that is not yet full,
 * chosen anew for each line, so growing or removing a file changes where the next one lands. The
 * remaining tests cover the limits of that rule: all files full, two threads writing at once, and
 * a file that cannot be opened.
 */
#include "app/Config.h"
#include "app/LogFile.h"
#include "TestDataRoot.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>
#include <QtTest>

class tst_LogFile : public QObject
{
    Q_OBJECT
private slots:
    void firstLineGoesToSequenceZero();
    void stampedAndSeparatorLines();
    void rotationAtTenMebibytes();
    void allFilesFullKeepsAppendingToLast();
    void concurrentLinesNeverInterleave();
    void unwritableDirectoryDoesNotStopTheCaller();

private:
    // Builds the expected name by itself, so the tests do not rely on the path function they
    // check.
    static QString todayFile(int n)
    {
        return dataDirectory() + QStringLiteral("Log_Radar_%1_%2.txt").arg(QDate::currentDate().toString("yyyy-MM-dd")).arg(n);
    }
    static void makeFull(const QString& path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sparse: costs no disk space.
        QVERIFY(file.resize(kLogFileFullSize));
    }
    // The newline that ends the last line leaves one empty piece after the split, and only that
    // one is dropped. Separator lines inside the file therefore still count: "a\n\nb\n" gives
    // three lines.
    static QStringList lines(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList out = QString::fromUtf8(file.readAll()).split('\n');
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }
};

void tst_LogFile::firstLineGoesToSequenceZero()
{
    TestDataRoot root;
    QCOMPARE(logFilePath(), todayFile(0));
    QCOMPARE(logFilePathFor("/x/", QDate(2024, 5, 1)), QStringLiteral("/x/Log_Radar_2024-05-01_0.txt"));
    logLine("[Cmd]    listening OK", true);
    QVERIFY(QFileInfo::exists(todayFile(0)));
}

void tst_LogFile::stampedAndSeparatorLines()
{
    TestDataRoot root;
    // With true the line gets a date and time to the millisecond; with false the text is written
    // as it is, so an empty text makes a blank separator line. The arrow shows that text outside
    // ASCII survives as UTF-8.
    logLine("[AUTO]   Radar mismatch \u2192 skip", true);
    logLine(QString(), false);
    logLine("[Cmd]    client disconnected", false);
    const QStringList got = lines(todayFile(0));
    QCOMPARE(got.size(), 3);
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[AUTO\\]   Radar mismatch \u2192 skip$")
                 .match(got[0])
                 .hasMatch(),
             qPrintable(got[0]));
    QCOMPARE(got[1], QString());
    QCOMPARE(got[2], QStringLiteral("[Cmd]    client disconnected"));
}

void tst_LogFile::rotationAtTenMebibytes()
{
    TestDataRoot root;
    ensureDataDirectories();
    {
        // The inner block closes the file, so its size is settled on disk before the next line is
        // logged.
        QFile almost(todayFile(0));
        QVERIFY(almost.open(QIODevice::WriteOnly));
        QVERIFY(almost.resize(kLogFileFullSize - 1));
    }
    // One byte short of full: the line still goes into file 0 and takes it past the limit.
    logLine("into zero", false);
    // The size is looked at before writing, not after: "into zero" and its newline add 10 bytes to
    // a file one byte short, leaving it at least 9 over the limit.
    QVERIFY(QFileInfo(todayFile(0)).size() > kLogFileFullSize);
    QVERIFY(!QFileInfo::exists(todayFile(1)));

    logLine("into one", false);
    QCOMPARE(lines(todayFile(1)), QStringList{"into one"});

    // Removing file 0 sends the next line back to a new file 0.
    QVERIFY(QFile::remove(todayFile(0)));
    // File 1 still has room, yet the line goes to file 0, because the search starts from the
    // lowest number each time.
    logLine("back to zero", false);
    QCOMPARE(lines(todayFile(0)), QStringList{"back to zero"});
}

void tst_LogFile::allFilesFullKeepsAppendingToLast()
{
    TestDataRoot root;
    ensureDataDirectories();
    for (int n = 0; n <= kLogFileMaxSequence; ++n)
        makeFull(todayFile(n));
    // With files 0 to 999 all full there is no next number, so the last file is chosen again
    // although it is past the limit.
    QCOMPARE(logFilePath(), todayFile(999));
}

void tst_LogFile::concurrentLinesNeverInterleave()
{
    TestDataRoot root;
    const int perThread = 300;
    auto writer = [](QChar tag) {
        // Each line is 60 equal letters and a number, so a line cut into by the other thread would
        // mix letters or break the pattern. The order between the threads is left open.
        for (int i = 0; i < perThread; ++i)
            logLine(QString(60, tag) + QString::number(i), false);
    };
    QFuture<void> a = QtConcurrent::run(writer, QChar('a'));
    QFuture<void> b = QtConcurrent::run(writer, QChar('b'));
    a.waitForFinished();
    b.waitForFinished();
    const QStringList got = lines(todayFile(0));
    QCOMPARE(got.size(), 2 * perThread);
    const QRegularExpression whole("^(a{60}|b{60})\\d+$");
    for (const QString& line : got)
        QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
}

namespace {
// A Qt message handler is a plain function and cannot capture anything, so the lines it catches
// are kept in a global.
QStringList g_console;
void keepConsoleLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_console << text;
}
} // namespace

void tst_LogFile::unwritableDirectoryDoesNotStopTheCaller()
{
    TestDataRoot root;
    ensureDataDirectories();
    // A directory where today's file would be: it cannot be opened for appending.
    QVERIFY(QDir().mkpath(todayFile(0)));
    g_console.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepConsoleLine);
    logLine("lost from the file", false);
    // The former handler is put back before the checks, since a failing check returns at once and
    // would leave this one installed.
    qInstallMessageHandler(previous);
    // The line still reaches the console, and nothing else was made of it.
    QCOMPARE(g_console, QStringList{"lost from the file"});
    QVERIFY(QFileInfo(todayFile(0)).isDir());
    // A file that cannot be opened is not treated as full: the line does not move on to file 1.
    QVERIFY(!QFileInfo::exists(todayFile(1)));

    // Once the file can be written again, the next line lands in it.
    QVERIFY(QDir(todayFile(0)).removeRecursively());
    logLine("back in the file", false);
    QCOMPARE(lines(todayFile(0)), QStringList{"back in the file"});
}

QTEST_GUILESS_MAIN(tst_LogFile)
#include "tst_logfile.moc"
