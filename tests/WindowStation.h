// The station as its executable runs it, inside a test process: a temporary
// data root with a scenario for the simulated radars, the main window, and
// the command port on a thread of its own; taken down in the order the
// station does. For tests that drive recording and playback end to end.
//
// The test's source includes "ui_GUIDemo.h" before this header: the form's
// header is generated for the sources that name it.
#pragma once

#include "cmdport/MyRadarCommandThread.h"
#include "radarlink/GUIDemo.h"
#include "radarlink/GuiTestSupport.h"
#include "TestDataRoot.h"
#include "TestPorts.h"

#include <QThread>
#include <QtTest>

class tWindowStation
{
public:
    // One simulated radar at 48 rpm, transmitting from the start, a still own
    // ship and one ship 926 m ahead crossing at 3 knots.
    static QByteArray DefaultScenario()
    {
        return "radar serial=SIMR-0001 model=V4 streams=1 warmup=0 mode=transmit rpm=48\n"
               "discovery delay=0.05\n"
               "ownship heading=0 speed=0\n"
               "target name=Alpha x=0 y=926 course=90 speed=3 size=80\n";
    }

    // Call from initTestCase; a failure there is the test's.
    void Start(const QByteArray& scenario = DefaultScenario())
    {
        m_root = new TestDataRoot;
        useScenario(m_root->path() + "/scenario.txt", scenario);
        m_port = freeTcpPort();
        m_root->writeConfig("tolvik_radar=\nradar_command_port=" + QByteArray::number(m_port) + "\n");
        m_window = new GUIDemo;
        m_window->resize(1000, 900);
        m_window->show();
        auto* worker = new MyRadarCommandThread;
        m_thread = new QThread;
        worker->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::started, worker, &MyRadarCommandThread::doWork);
        QObject::connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
        m_thread->start();
        QTRY_VERIFY2_WITH_TIMEOUT(m_window->Form()->_comboMultiRadarSelect->count() > 0,
                                  "the simulated radar in the list", 30000);
    }

    // Call from cleanupTestCase.
    void Stop()
    {
        delete m_window;
        m_window = nullptr;
        if (m_thread) {
            m_thread->requestInterruption();
            m_thread->quit();
            m_thread->wait(10000);
        }
        delete m_root;
        m_root = nullptr;
    }

    TestDataRoot* Root() const { return m_root; }
    quint16 Port() const { return m_port; }
    GUIDemo* Window() const { return m_window; }

private:
    TestDataRoot* m_root = nullptr;
    quint16 m_port = 0;
    QThread* m_thread = nullptr;
    GUIDemo* m_window = nullptr;
};
