// Names of the radar's use modes, as the image and features pages show them.
#pragma once

#include <QString>

#include <cstdint>

QString UseModeName(uint8_t useMode);
