// A fresh temporary directory made the working directory, and so the data root,
// for the life of the object.
#pragma once

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

class TestDataRoot
{
public:
    TestDataRoot() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~TestDataRoot() { QDir::setCurrent(m_previous); }
    TestDataRoot(const TestDataRoot&) = delete;
    TestDataRoot& operator=(const TestDataRoot&) = delete;

    QString path() const { return QDir::currentPath(); }
    QString dataDir() const { return path() + QStringLiteral("/data/radar/data/"); }
    QString configPath() const { return dataDir() + QStringLiteral("config.txt"); }

    // Replaced whole, never truncated first: a station reading it meanwhile
    // sees the old file or the new one, not an empty one (and its defaults).
    void writeConfig(const QByteArray& content) const
    {
        QDir().mkpath(dataDir());
        QSaveFile file(configPath());
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.commit();
    }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};
