// A fresh temporary directory made the working directory, and so the data root,
// for the life of the object.
#pragma once

#include <QDir>
#include <QFile>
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

    void writeConfig(const QByteArray& content) const
    {
        QDir().mkpath(dataDir());
        QFile file(configPath());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
    }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};
