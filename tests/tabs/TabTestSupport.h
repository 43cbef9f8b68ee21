// Helpers of the control-tab tests that drive the main window.
#pragma once

#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TestDataRoot.h"

#include <QComboBox>
#include <QDir>
#include <QString>
#include <QTabWidget>
#include <QWidget>

// A Doppler radar (list entry 0, SIMD-0001) and a magnetron radar (entry 1,
// SIMR-0001) on the simulated network of this test process, and no automatic
// connection. `magnetronKeys` adds keys to the magnetron's scenario line.
inline void useTwoRadars(const TestDataRoot& root, const QByteArray& magnetronKeys = QByteArray())
{
    useScenario(root.path() + "/scenario.txt", "radar serial=SIMD-0001 model=V6D streams=1 warmup=0\n"
                                               "radar serial=SIMR-0001 model=V4 warmup=0 " + magnetronKeys + "\n"
                                               "discovery delay=0.05\n");
    root.writeConfig("tolvik_radar=\n");
}

// Connects the window to entry `index` of its radar list once the list has
// `entries` entries; returns the title of the error box that appeared, or
// "<none>".
inline QString connectEntry(GUIDemo& window, int entries, int index)
{
    QComboBox* list = window.Form()->_comboMultiRadarSelect;
    if (!QTest::qWaitFor([&] { return list->count() == entries; }, 5000))
        return QStringLiteral("radar list incomplete");
    list->setCurrentIndex(index);
    return answerMessageBox([&] { window.Form()->pushMultiRadarConnect->click(); }).value(0);
}

// Pictures of the pages for a person to look at: saved only when the
// environment names a directory (STATION_SHOTS_DIR), never compared.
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
    // Laid out as on screen.
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return;
    QTest::qWait(50);
    window->grab().save(QDir(dir).filePath(name));
}
