#pragma once

#include <QString>

#include <cstdint>

// Name of a client library result as the pages and the log show it
// ("EBadParameter"), or its number when the library gave an unknown one.
QString ClientErrorName(int32_t result);
