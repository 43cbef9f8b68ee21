// Helpers for tests that drive the main window against the simulated radars.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

// Points the simulated radars at a scenario written for this test process.
// Must run before the client library is first used.
inline void useScenario(const QString& path, const QByteArray& text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    qputenv("QRV_SIM_SCENARIO", path.toLocal8Bit());
}

// A quiet sea with one ship 926 m dead ahead of a stationary own ship, seen
// by one simulated radar turning at 48 rpm; the scenario file goes into `directory`.
inline void useOneShipAheadScenario(const QString& directory)
{
    useScenario(directory + "/scenario.txt", "radar serial=SIMR-0001 model=V4 streams=1 warmup=1 rpm=48\n"
                                             "discovery delay=0.05\n"
                                             "ownship heading=0 speed=0\n"
                                             "target name=Alpha x=0 y=926 course=90 speed=0 size=80\n");
}

// Runs `action`, which is expected to open a modal message box, and answers the
// box with OK. Returns the box's title and text ("<none>" when none appeared).
template <typename Action> QStringList answerMessageBox(Action action)
{
    QStringList seen{QStringLiteral("<none>")};
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = QStringList{box->windowTitle(), box->text(), QString::number(int(box->icon()))};
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    action();
    poll.stop();
    return seen;
}

// Connects the main window to the radar it lists first, switches it on and,
// once it stands by, to transmit, as an operator does. False when a step did
// not happen within its time: the scanner state says where it stopped.
template <typename Form> bool connectAndTransmit(Form* ui)
{
    if (!QTest::qWaitFor([ui] { return ui->_comboMultiRadarSelect->count() > 0; }, 30000))
        return false;
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    ui->checkScannerPower->click();
    if (!QTest::qWaitFor([ui] { return ui->editScannerState->text() == QStringLiteral("Standby"); }, 30000))
        return false;
    ui->checkScannerTransmit->click();
    return QTest::qWaitFor([ui] { return ui->editScannerState->text() == QStringLiteral("Transmit"); }, 30000);
}
