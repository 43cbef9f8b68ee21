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
