// Pictures of the pages for a person to look at: saved only when the
// environment names a directory (STATION_SHOTS_DIR), never compared.
#pragma once

#include <QDir>
#include <QString>
#include <QTabWidget>
#include <QWidget>

inline void saveShot(QWidget* window, QTabWidget* tabs, QWidget* page, const QString& name)
{
    const QString dir = qEnvironmentVariable("STATION_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    if (tabs && page)
        tabs->setCurrentWidget(page);
    window->grab().save(QDir(dir).filePath(name));
}
