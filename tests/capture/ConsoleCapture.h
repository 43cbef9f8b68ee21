// Collects what the code under test prints to the console, from any thread,
// with the "m s.zzz" time stamps replaced by "T" so lines can be compared.
#pragma once

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

class ConsoleCapture
{
public:
    ConsoleCapture() { s_lines().clear(); m_previous = qInstallMessageHandler(&ConsoleCapture::handler); }
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    QStringList lines() const
    {
        QMutexLocker locker(&s_mutex());
        return s_lines();
    }
    QStringList linesStartingWith(const QString& prefix) const
    {
        return lines().filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        static const QRegularExpression stamp(QStringLiteral("^(\\[[^\\]]+\\]) \\d{1,2} \\d{1,2}\\.\\d{3} "));
        QString line = message;
        line.replace(stamp, QStringLiteral("\\1 T "));
        QMutexLocker locker(&s_mutex());
        s_lines().append(line);
    }
    static QStringList& s_lines()
    {
        static QStringList lines;
        return lines;
    }
    static QMutex& s_mutex()
    {
        static QMutex mutex;
        return mutex;
    }
    QtMessageHandler m_previous;
};
