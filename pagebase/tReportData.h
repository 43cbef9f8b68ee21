// Reports that travel from the library's threads to the user-interface thread
// inside queued signals: implicitly shared values, so a signal copies a handle,
// not the report. A slot that changes one detaches it first.
#pragma once

#include <QRVClient/tImageClientRecords.h>
#include <QRVClient/tTTFilteredTargets.h>
#include <QRVClient/tTargetTrackingRecords.h>

#include <QExplicitlySharedDataPointer>
#include <QSharedPointer>
#include <QMetaType>
#include <QSharedData>
#include <QString>
#include <QVector>

#include <cstdint>

class tActiveErrorsData : public QSharedData
{
public:
    using tPtr = QExplicitlySharedDataPointer<tActiveErrorsData>;
    QVector<uint32_t> errorTypes; // in the library's order
};

class tSimulatorReplayListData : public QSharedData
{
public:
    using tPtr = QExplicitlySharedDataPointer<tSimulatorReplayListData>;
    struct tEntry
    {
        QString name;
        int32_t size_kB = 0;
        int32_t duration_s = 0;
        uint32_t revolutions = 0;
    };
    QVector<tEntry> entries;
};

class tSimulatorReplayStatusData : public QSharedData
{
public:
    using tPtr = QExplicitlySharedDataPointer<tSimulatorReplayStatusData>;
    QString name;
    uint16_t state = 0;
    int32_t progress = 0;
};

class tTargetTrackingZonesData : public QSharedData
{
public:
    using tPtr = QExplicitlySharedDataPointer<tTargetTrackingZonesData>;
    QVector<Vesmar::RadarSDK::tTTrackingZone> zones;
};

// One target report, copied off the library's thread.
using tTargetPtr = QSharedPointer<Vesmar::RadarSDK::tTarget>;

class tSRTData : public QSharedData
{
public:
    using tPtr = QExplicitlySharedDataPointer<tSRTData>;
    uint32_t value = 0;
};

Q_DECLARE_METATYPE(tActiveErrorsData::tPtr)
Q_DECLARE_METATYPE(tSimulatorReplayListData::tPtr)
Q_DECLARE_METATYPE(tSimulatorReplayStatusData::tPtr)
Q_DECLARE_METATYPE(tSRTData::tPtr)
Q_DECLARE_METATYPE(tTargetTrackingZonesData::tPtr)
Q_DECLARE_METATYPE(tTargetPtr)
Q_DECLARE_METATYPE(Vesmar::RadarSDK::tTTStateInstall)
Q_DECLARE_METATYPE(Vesmar::RadarSDK::tTTFilteredTargets)
Q_DECLARE_METATYPE(Vesmar::RadarSDK::eFeature)
Q_DECLARE_METATYPE(Vesmar::RadarSDK::tTransmitSafety)
