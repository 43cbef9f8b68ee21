// The service's dated, size-rotated log in the data directory. Every line is
// echoed to the console as well.
#pragma once

#include <QDate>
#include <QString>

constexpr qint64 kLogFileFullSize = 10485760; // 10 MiB
constexpr int kLogFileMaxSequence = 999;

// The file a line written now goes to: the lowest-numbered file of today that
// is not yet full (number 999 once all are full).
QString logFilePath();
// The same search for any directory and day; directory ends in "/".
QString logFilePathFor(const QString& directory, const QDate& day);

// Another log of the data directory kept the same way (a new number at
// kLogFileFullSize, back to 0 every day): "<stem>_<yyyy-MM-dd>_<n>.txt".
// The lines go to the file only, not to the console.
QString rotatedLogPath(const QString& stem);
void appendRotatedLine(const QString& stem, const QString& line);

// Appends one line, stamped with local time when `timeStamp` is set. A file that
// cannot be written loses the line silently; the console still shows it.
void logLine(const QString& message, bool timeStamp = true);
