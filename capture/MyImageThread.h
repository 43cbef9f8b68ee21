// The image thread: watches the scan ring and hands every complete revolution
// to Qt's global thread pool, where it is drawn and written to disk.
#pragma once

#include "capture/ScanRing.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>

// The process-wide status map: "power", "transmit", "kick", "range", "gain",
// "rain", "ftc", "sea" and "rpm", all 0 until the first composition.
QMap<QString, int>* scanStatusMap();

class MyImageThread : public QObject
{
    Q_OBJECT
public:
    // `ring` is the ring to watch; the station's own when none is given.
    explicit MyImageThread(QMap<QString, int>* statuses, QObject* parent = nullptr, ScanRing* ring = nullptr);

    // Runs on a pool thread: copies the radar settings of the moment and
    // composes one revolution into its capture files.
    void composeGroup(int group, SpokeGroup spokes, QMap<QString, int>* statuses);

public slots:
    // Polls the ring every 20 ms until stopped; never returns to an event loop.
    void doWork();
    // Called directly from another thread (the work loop never reads its
    // event queue); the loop ends within one poll.
    void stop();

private:
    QMap<QString, int>* m_statuses;
    ScanRing* m_ring;
    std::atomic<bool> m_running{true};
};
