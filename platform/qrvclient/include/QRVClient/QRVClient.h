// Everything of the radar client library.
#pragma once

#include <QRVClient/QRVClientExport.h>
#include <QRVClient/t9174Spoke.h>
#include <QRVClient/tRadarEnums.h>
#include <QRVClient/tImageClientRecords.h>
#include <QRVClient/iImageClientObservers.h>
#include <QRVClient/tFeatureManager.h>
#include <QRVClient/tImageClient.h>
#include <QRVClient/tMultiRadarClient.h>
#include <QRVClient/tRadarUpgradeManager.h>
#include <QRVClient/tTargetTrackingClient.h> // tracking side: records, tTTFilteredTargets, observers
