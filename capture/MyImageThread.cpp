/*
 * Moves closed revolutions from the ring to the thread pool. doWork() queues one composeGroup()
 * per revolution and does not wait for it. composeGroup() reads the radar status under one lock,
 * refreshes the shared map under another, then draws and stores from its own copy with neither
 * held.
 */
#include "capture/MyImageThread.h"

#include "capture/Math_m.h"
#include "cmdport/tRadarStatus.h"

#include <QDebug>
#include <QMutex>
#include <QThread>
#include <QtConcurrent>

#include <exception>

namespace {

// File names and text chunks look settings up by these keys; "range" feeds the token range_m.
QMap<QString, int> g_scanStatuses = {
    {QStringLiteral("power"), 0}, {QStringLiteral("transmit"), 0}, {QStringLiteral("kick"), 0},
    {QStringLiteral("range"), 0}, {QStringLiteral("gain"), 0},     {QStringLiteral("rain"), 0},
    {QStringLiteral("ftc"), 0},   {QStringLiteral("sea"), 0},      {QStringLiteral("rpm"), 0},
};

// Compositions overlap in the pool; a status map is a plain QMap, so its
// refresh and every copy taken from it go through this lock.
QMutex& statusMapLock()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

QMap<QString, int>* scanStatusMap()
{
    return &g_scanStatuses;
}

MyImageThread::MyImageThread(QMap<QString, int>* statuses, QObject* parent, ScanRing* ring)
    : QObject(parent), m_statuses(statuses), m_ring(ring ? ring : &ScanRing::instance())
{
}

void MyImageThread::doWork()
{
    qDebug() << "[ImageThread] started";
    while (m_running) {
        int group = -1;
        SpokeGroup spokes;
        // Every revolution closed since the last poll, oldest first.
        while (m_ring->takeClosedGroup(&group, &spokes)) {
            try {
                // The queued call keeps this object and the map as plain pointers, so both must
                // outlive it, even after doWork() has returned. The handlers below cover only the
                // queueing, not what composeGroup() throws later.
                QtConcurrent::run(this, &MyImageThread::composeGroup, group, std::move(spokes), m_statuses);
            } catch (const std::exception& e) {
                qDebug().noquote() << "exception worker thread" << e.what();
            } catch (...) {
                qDebug().noquote() << "exception worker thread";
            }
            // The next take starts from an empty group, whatever the call above left here.
            spokes = SpokeGroup();
        }
        // Reached only once the ring has no closed group left, so a backlog is queued without
        // pauses.
        QThread::msleep(20);
    }
    qDebug() << "[ImageThread] stopped";
}

void MyImageThread::stop()
{
    // Compositions already queued still run.
    m_running = false;
}

void MyImageThread::composeGroup(int group, SpokeGroup spokes, QMap<QString, int>* statuses)
{
    if (!statuses) {
        qDebug() << "[ImageThread] statuses is nullptr, skip composeImageMap";
        return;
    }
    int power, transmit, kick, range, gain, rain, ftc, sea, rpm;
    QString serial;
    {
        // One lock over all the fields keeps the settings consistent with each other. They are
        // read when the pool reaches this scan, which can be some time after its turn closed.
        QMutexLocker locker(&tRadarStatus::lock());
        const tRadarStatus& status = tRadarStatus::instance();
        power = status.power;
        transmit = status.transmit;
        kick = status.kick;
        range = status.range;
        gain = status.gain;
        rain = status.rain;
        ftc = status.ftc;
        sea = status.sea;
        rpm = status.rpm;
        serial = status.serial;
    }
    // This composition names its files from its own copy, so a later one
    // refreshing the shared map cannot change them half-way.
    QMap<QString, int> values;
    {
        QMutexLocker locker(&statusMapLock());
        statuses->insert(QStringLiteral("power"), power);
        statuses->insert(QStringLiteral("transmit"), transmit);
        statuses->insert(QStringLiteral("kick"), kick);
        statuses->insert(QStringLiteral("range"), range);
        statuses->insert(QStringLiteral("gain"), gain);
        statuses->insert(QStringLiteral("rain"), rain);
        statuses->insert(QStringLiteral("ftc"), ftc);
        statuses->insert(QStringLiteral("sea"), sea);
        statuses->insert(QStringLiteral("rpm"), rpm);
        values = *statuses;
        // QMap assignment only shares the data; detaching makes the real copy while the lock is
        // still held.
        values.detach();
    }
    Math_m math;
    // The returned path can be ignored, since a failed store has already been reported to
    // CaptureHealth.
    math.composeImageMap(group, spokes, &values, serial);
}
