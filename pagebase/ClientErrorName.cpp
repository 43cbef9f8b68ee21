#include "pagebase/ClientErrorName.h"

QString ClientErrorName(int32_t result)
{
    switch (result) {
    case 0: return QStringLiteral("EOK");
    case -2: return QStringLiteral("EPending");
    case -3: return QStringLiteral("ETimedOut");
    case -4: return QStringLiteral("EBusy");
    case -9: return QStringLiteral("ENotRunning");
    case -10: return QStringLiteral("EUnknownRadar");
    case -11: return QStringLiteral("ENonStdAddress");
    case -12: return QStringLiteral("ECommsFailure");
    case -13: return QStringLiteral("EThreadCreation");
    case -14: return QStringLiteral("EBadParameter");
    case -15: return QStringLiteral("EUnused");
    default: return QString::number(result);
    }
}
