#include "app/LogFile.h"

#include "app/Config.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

namespace {

// Held from the choice of file to its close, so lines of two threads never
// interleave and never land in two different files at the same moment.
QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

QString logFileName(const QString& directory, const QString& stem, const QDate& day, int sequence)
{
    return QStringLiteral("%1%2_%3_%4.txt")
        .arg(directory, stem, day.toString(QStringLiteral("yyyy-MM-dd")), QString::number(sequence));
}

QString rotatedPathFor(const QString& directory, const QString& stem, const QDate& day)
{
    for (int n = 0; n <= kLogFileMaxSequence; ++n) {
        const QString name = logFileName(directory, stem, day, n);
        const QFileInfo info(name);
        if (!info.exists() || info.size() < kLogFileFullSize)
            return name;
    }
    return logFileName(directory, stem, day, kLogFileMaxSequence);
}

void appendToFile(const QString& path, const QString& line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    // UTF-8 whatever the locale: messages carry characters such as the arrow
    // of the auto-connect mismatch line.
    out.setCodec("UTF-8");
    out << line << "\n";
}

} // namespace

QString logFilePathFor(const QString& directory, const QDate& day)
{
    return rotatedPathFor(directory, QStringLiteral("Log_Radar"), day);
}

QString rotatedLogPath(const QString& stem)
{
    ensureDataDirectories();
    return rotatedPathFor(dataDirectory(), stem, QDate::currentDate());
}

void appendRotatedLine(const QString& stem, const QString& line)
{
    ensureDataDirectories();
    QMutexLocker locker(&logMutex());
    appendToFile(rotatedPathFor(dataDirectory(), stem, QDate::currentDate()), line);
}

QString logFilePath()
{
    ensureDataDirectories();
    return logFilePathFor(dataDirectory(), QDate::currentDate());
}

void logLine(const QString& message, bool timeStamp)
{
    ensureDataDirectories();
    QString line = message;
    if (timeStamp)
        line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ') + message;

    qDebug().noquote() << line;

    QMutexLocker locker(&logMutex());
    appendToFile(logFilePath(), line);
}
