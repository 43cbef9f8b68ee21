// Everything the plain PPI library offers.
#pragma once

#include <QRVPPI/tPPIController.h>
#include <QRVPPI/tRadarColourLookUpTablePalettes.h>
