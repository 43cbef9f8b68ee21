/*
 * Chooses Qt's offscreen platform through the process environment, and only when neither a
 * variable nor an argument points to another choice.
 */
#include "app/HeadlessPlatform.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

bool selectHeadlessPlatformIfNeeded(int argc, char** argv)
{
#if defined(Q_OS_LINUX)
    // A variable set to an empty string counts as not set.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    return true;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return false;
#endif
}
