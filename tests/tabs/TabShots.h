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
    // As an operator looks at it: the main window enlarged on a 1600 x 1000 screen.
    if (qEnvironmentVariableIsSet("STATION_SHOTS_LARGE"))
        window->resize(1580, 960);
    window->grab().save(QDir(dir).filePath(name));
}
