// A main window beside the command port on a thread of its own, over a
// simulated radar world of the test's choosing: the fixture of the tests that
// watch alarms come and go end to end. The test's source includes
// "ui_GUIDemo.h" before this header (the form's header is generated for the
// sources that name it).
#pragma once

#include "radarlink/GUIDemo.h"
#include "../radarlink/GuiTestSupport.h"
#include "CommandPortRunner.h"
#include "TestDataRoot.h"

#include <QtTest>

struct tScenarioStation
{
    TestDataRoot* root = nullptr;
    GUIDemo* window = nullptr;
    tCommandPortRunner commandPort;

    // Call from initTestCase; a failure there is the test's.
    void Start(const QByteArray& scenario)
    {
        root = new TestDataRoot;
        useScenario(root->path() + "/scenario.txt", scenario);
        commandPort.StartOnFreePort(*root);
        QTRY_VERIFY_WITH_TIMEOUT(ServiceLogText().contains("[Cmd]    listening OK"), 30000);
        window = new GUIDemo;
        window->resize(1000, 900);
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->Form()->_comboMultiRadarSelect->count() > 0, 30000);
    }

    // Call from cleanupTestCase.
    void Stop()
    {
        delete window;
        window = nullptr;
        QVERIFY(commandPort.Stop());
        delete root;
        root = nullptr;
    }
};
