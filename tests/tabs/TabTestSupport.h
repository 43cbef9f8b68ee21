// Helpers of the control-tab tests: a main window connected to a simulated
// radar, the radar's own log of the requests it received, and the radar list
// of a two-radar network.
#pragma once

#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"
#include "radarlink/GuiTestSupport.h"
#include "TestDataRoot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <QtTest>

// The lines the simulated radar appended to its request log since the last
// take ("SetGain(1,100)"). Requests are logged on the thread that makes them,
// so after a slot has run its request is already there.
class RequestLog
{
public:
    explicit RequestLog(const QString& path) : m_path(path) { qputenv("QRV_SIM_REQUEST_LOG", path.toLocal8Bit()); }

    QStringList take()
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(m_offset);
        const QByteArray text = file.readAll();
        m_offset += text.size();
        return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString m_path;
    qint64 m_offset = 0;
};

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

// Writes the scenario, builds the window and connects it to the first radar.
class ConnectedStation
{
public:
    explicit ConnectedStation(const QByteArray& scenario)
        : m_log(m_root.path() + QStringLiteral("/requests.log"))
    {
        useScenario(m_root.path() + QStringLiteral("/scenario.txt"), scenario);
        m_root.writeConfig("tolvik_radar=\n");
        m_window = new GUIDemo;
    }
    ~ConnectedStation() { delete m_window; }
    ConnectedStation(const ConnectedStation&) = delete;
    ConnectedStation& operator=(const ConnectedStation&) = delete;

    bool connect()
    {
        if (!QTest::qWaitFor([this] { return m_window->Form()->_comboMultiRadarSelect->count() > 0; }, 5000))
            return false;
        const QStringList box = answerMessageBox([this] { m_window->Form()->pushMultiRadarConnect->click(); });
        return box.value(0) == QStringLiteral("<none>") && m_window->Form()->pushMultiRadarConnect->isChecked();
    }
    void disconnect() { m_window->Form()->pushMultiRadarConnect->click(); }

    GUIDemo* window() const { return m_window; }
    Ui::GUIDemo* form() const { return m_window->Form(); }
    RequestLog& log() { return m_log; }
    const TestDataRoot& root() const { return m_root; }

    // The page as an operator sees it (see saveShot).
    void shoot(QWidget* page, const QString& name) { saveShot(m_window, form()->tabs, page, name + QStringLiteral(".png")); }

private:
    TestDataRoot m_root;
    RequestLog m_log;
    GUIDemo* m_window = nullptr;
};

// Changes the named control of the page as a user would: a spin box to the
// value, a combo box to the item at that index, a button clicked.
inline bool changeControl(QWidget* page, const QString& name, double value)
{
    QWidget* widget = page->findChild<QWidget*>(name);
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(int(value));
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(widget))
        dspin->setValue(value);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentIndex(int(value));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->click();
    else
        return false;
    return true;
}

// The change sends exactly `request` (none when empty) to the radar; the
// radar's report of it then shows `shown` in the display field (when one is
// named), and showing it sends nothing back.
inline void verifyOneRequest(ConnectedStation& station, QWidget* page, const QString& control, double value,
                             const QString& request, const QString& display, const QString& shown)
{
    station.log().take();
    QVERIFY2(changeControl(page, control, value), qPrintable(control));
    QCOMPARE(station.log().take(), request.isEmpty() ? QStringList() : QStringList{request});
    if (display.isEmpty())
        return;
    auto* edit = page->findChild<QLineEdit*>(display);
    QVERIFY2(edit, qPrintable(display));
    QTRY_COMPARE_WITH_TIMEOUT(edit->text(), shown, 3000);
    QCOMPARE(station.log().take(), QStringList());
}

// The columns of a table of control changes for verifyOneRequest.
inline void addRequestColumns()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("shown");
}

#define VERIFY_ONE_REQUEST_ROW(station, page)                                                                          \
    do {                                                                                                               \
        QFETCH(QString, control);                                                                                      \
        QFETCH(double, value);                                                                                         \
        QFETCH(QString, request);                                                                                      \
        QFETCH(QString, display);                                                                                      \
        QFETCH(QString, shown);                                                                                        \
        verifyOneRequest(station, page, control, value, request, display, shown);                                      \
    } while (false)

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
