/*
 * Turns a serial into a recording file, runs a player on it and hands each record that arrives in
 * PlayRecord to the matching observer. Open and Close swap the player as a whole, and both call
 * Publish, which copies the playing flag and position into the shared tRadarStatus and signals a
 * changed mark; a timer repeats this while a recording is open. PlayRecord runs on the player's
 * thread, so the list of extra spoke observers has its own lock, while m_Observers is set in the
 * constructor and read without one.
 */
#include "playback/tPlaybackRadar.h"

#include "app/LogFile.h"
#include "cmdport/tRadarStatus.h"
#include "app/Config.h"

#include <QRVClient/tImageClientRecords.h>
#include <QRVClient/tTargetTrackingRecords.h>

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstring>
#include <filesystem>
#include <vector>

using namespace Vesmar::RadarSDK;
using RecordingFormat::eRecordType;
using RecordingFormat::tRecord;

namespace {

QDateTime fromMicroseconds(int64_t time_us)
{
    // Integer division drops the part below a millisecond: 1500999 us becomes 1500 ms.
    return QDateTime::fromMSecsSinceEpoch(time_us / 1000, Qt::UTC);
}

// A report of exactly its record's size, copied out to be aligned.
template <typename T> bool copyOut(const tRecord& record, T& out, std::size_t offset = 0)
{
    // Shorter and longer payloads are both refused and leave out untouched. After success the
    // caller also knows that the offset bytes in front of the report are present.
    if (record.payload.size() != offset + sizeof(T))
        return false;
    std::memcpy(static_cast<void*>(&out), record.payload.data() + offset, sizeof(T));
    return true;
}

} // namespace

QStringList tPlaybackRadar::AvailableSerials()
{
    QStringList out;
    const QDir dir(recordingsDirectory());
    // The suffix is cut off by length, so a base name may contain dots of its own and
    // FileForSerial can rebuild the same path.
    for (const QString& name : dir.entryList({QStringLiteral("*") + recordingSuffix()}, QDir::Files, QDir::Name))
        out << SerialPrefix() + name.left(name.size() - recordingSuffix().size());
    return out;
}

QString tPlaybackRadar::FileForSerial(const QString& serial)
{
    if (!IsPlaybackSerial(serial))
        return QString();
    const QString base = serial.mid(SerialPrefix().size());
    // Only a plain name in the recordings folder: no way out of it.
    if (base.isEmpty() || base.contains(QLatin1Char('/')) || base.contains(QLatin1Char('\\')) || base.startsWith(QLatin1Char('.')))
        return QString();
    // The parts are joined without a separator, so recordingsDirectory() has to end in one.
    const QString path = recordingsDirectory() + base + recordingSuffix();
    return QFileInfo(path).isFile() ? path : QString();
}

tPlaybackRadar::tPlaybackRadar(const tObservers& observers, QObject* parent)
    : QObject(parent)
    , m_Observers(observers)
{
    connect(&m_PublishTimer, &QTimer::timeout, this, &tPlaybackRadar::Publish);
    m_PublishTimer.setInterval(250);
}

tPlaybackRadar::~tPlaybackRadar()
{
    // PlayRecord uses this object's lock and observer list from the player's thread, so the player
    // must go before they do. Close also takes the playback out of the shared status.
    Close();
}

bool tPlaybackRadar::Open(const QString& serial)
{
    // The old recording ends before the new serial is looked up, so a failed Open leaves nothing
    // open.
    Close();
    const QString path = FileForSerial(serial);
    if (path.isEmpty()) {
        m_Error = QStringLiteral("no recording named %1 in %2").arg(serial, recordingsDirectory());
        return false;
    }
    m_Player = std::make_unique<RecordingFormat::tRecordingPlayer>(
        *this, [](const std::string& line) { logLine(QStringLiteral("[PLAY]   ") + QString::fromStdString(line)); });
#ifdef _WIN32
    // The wide string keeps names outside the ANSI code page intact on Windows; elsewhere the path
    // is passed as UTF-8.
    const std::filesystem::path file(path.toStdWString());
#else
    const std::filesystem::path file(path.toStdString());
#endif
    if (!m_Player->open(file)) {
        // The text is copied out first because the player holding it is destroyed just below.
        m_Error = QString::fromStdString(m_Player->error());
        logLine(QStringLiteral("[PLAY]   cannot play: ") + m_Error);
        m_Player.reset();
        return false;
    }
    for (const std::string& message : m_Player->messages())
        logLine(QStringLiteral("[PLAY]   ") + QString::fromStdString(message));
    m_Serial = serial;
    m_Error.clear();
    m_PublishTimer.start();
    // Shows the start position at once instead of after the first 250 ms tick.
    Publish();
    logLine(QStringLiteral("[PLAY]   playing %1 (%2 to %3 UTC)")
                .arg(path, StartUtc().toString(Qt::ISODate), EndUtc().toString(Qt::ISODate)));
    return true;
}

void tPlaybackRadar::Close()
{
    if (m_Player) {
        // Messages are read after close(), so those added by closing are logged too, and before
        // the reset that destroys them.
        m_Player->close();
        for (const std::string& message : m_Player->messages())
            logLine(QStringLiteral("[PLAY]   ") + QString::fromStdString(message));
    }
    m_Player.reset();
    m_Serial.clear();
    m_PublishTimer.stop();
    // With the player gone, this clears the shared status and sends an empty mark if one was
    // showing.
    Publish();
}

void tPlaybackRadar::Publish()
{
    const QString mark = MarkText();
    {
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus& status = tRadarStatus::instance();
        status.playback = m_Player != nullptr;
        status.playbackTime = m_Player ? PositionUtc().toString(Qt::ISODateWithMs) : QString();
    }
    // The mark counts whole seconds, so ticks at 15:04:05.250 and 15:04:05.500 give one signal at
    // most. It is emitted after the status lock is released, so a directly connected slot may take
    // that lock.
    if (mark != m_LastMark) {
        m_LastMark = mark;
        emit MarkChanged(mark);
    }
}

void tPlaybackRadar::AddSpokeObserver(iImageClientSpokeObserver* observer)
{
    QMutexLocker locker(&m_ExtraLock);
    // Null is ignored, and an observer added twice still gets each spoke once.
    if (observer && !m_ExtraSpokeObservers.contains(observer))
        m_ExtraSpokeObservers.append(observer);
}

void tPlaybackRadar::RemoveSpokeObserver(iImageClientSpokeObserver* observer)
{
    // PlayRecord holds this lock while it calls the extra observers, so once this returns no call
    // to the removed one is running or will follow.
    QMutexLocker locker(&m_ExtraLock);
    m_ExtraSpokeObservers.removeAll(observer);
}

QDateTime tPlaybackRadar::PositionUtc() const
{
    return m_Player ? fromMicroseconds(m_Player->position_us()) : QDateTime();
}

QDateTime tPlaybackRadar::StartUtc() const
{
    return m_Player ? fromMicroseconds(m_Player->start_us()) : QDateTime();
}

QDateTime tPlaybackRadar::EndUtc() const
{
    return m_Player ? fromMicroseconds(m_Player->end_us()) : QDateTime();
}

QString tPlaybackRadar::MarkText() const
{
    if (!m_Player)
        return QString();
    return QStringLiteral("PLAYBACK ") + PositionUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void tPlaybackRadar::PlayRecord(const tRecord& record, bool seeked)
{
    if (seeked)
        emit Seeked();
    const tObservers& o = m_Observers;
    switch (record.type) {
    case eRecordType::Spoke: {
        Spoke::t9174Spoke spoke;
        if (!copyOut(record, spoke))
            break;
        if (o.spokes)
            o.spokes->UpdateSpoke(&spoke);
        // Held across the calls, so an observer must not add or remove observers from inside
        // UpdateSpoke: QMutex is not recursive and the thread would block itself.
        QMutexLocker locker(&m_ExtraLock);
        for (iImageClientSpokeObserver* extra : m_ExtraSpokeObservers)
            extra->UpdateSpoke(&spoke);
        break;
    }
    case eRecordType::Mode: {
        tMode m;
        // The observer is tested first, and a payload of the wrong size is dropped without a call.
        // The report is a local, so the pointer is good only during the call; the cases below work
        // the same way.
        if (o.state && copyOut(record, m))
            o.state->UpdateMode(&m);
        break;
    }
    case eRecordType::Setup: {
        tSetup s;
        if (o.state && copyOut(record, s))
            o.state->UpdateSetup(&s);
        break;
    }
    case eRecordType::SetupExtended: {
        tSetupExtended s;
        // The payload is a 32-bit number followed by the report. copyOut has checked the full size
        // before getU32 reads the first four bytes.
        if (o.state && copyOut(record, s, 4))
            o.state->UpdateSetupExtended(&s, int32_t(RecordingFormat::getU32(record.payload.data())));
        break;
    }
    case eRecordType::Properties: {
        tProperties p;
        if (o.state && copyOut(record, p))
            o.state->UpdateProperties(&p);
        break;
    }
    case eRecordType::AdvancedState: {
        tAdvancedState a;
        if (o.state && copyOut(record, a))
            o.state->UpdateAdvancedState(&a);
        break;
    }
    case eRecordType::GuardZoneAlarm: {
        tGuardZoneAlarm a;
        if (o.state && copyOut(record, a))
            o.state->UpdateGuardZoneAlarm(&a);
        break;
    }
    case eRecordType::RadarError: {
        tRadarError e;
        if (o.state && copyOut(record, e))
            o.state->UpdateRadarError(&e);
        break;
    }
    case eRecordType::ActiveErrors: {
        // One count byte, then four bytes per error: three errors need 1 + 12 = 13 bytes. The
        // count comes from a byte, so it fits uint8_t again below, and a count of 0 still reports
        // an empty list.
        if (!o.state || record.payload.empty() || record.payload.size() != 1 + 4u * record.payload[0])
            break;
        std::vector<uint32_t> errors(record.payload[0]);
        for (std::size_t i = 0; i < errors.size(); ++i)
            errors[i] = RecordingFormat::getU32(record.payload.data() + 1 + 4 * i);
        o.state->UpdateActiveErrors(uint8_t(errors.size()), errors.data());
        break;
    }
    case eRecordType::Target: {
        tTarget t;
        if (o.targets && copyOut(record, t))
            o.targets->UpdateTarget(&t);
        break;
    }
    case eRecordType::TrackingAlarmState: {
        tTTAlarmState a;
        if (o.trackingState && copyOut(record, a))
            o.trackingState->UpdateAlarmState(&a);
        break;
    }
    case eRecordType::OwnShip: {
        RecordingFormat::tOwnShipRecord own;
        // Own ship goes out as a signal, not through an observer; a payload that does not decode
        // emits nothing.
        if (RecordingFormat::decodeOwnShip(record.payload, own))
            emit OwnShipPlayed(own.cog_deg, own.sog_kn);
        break;
    }
    // The station raises its alarms again from the reports played; what the
    // recording says of them is for whoever reads the file (and the tests,
    // which hold the two side by side).
    case eRecordType::AlarmRaised:
    case eRecordType::AlarmCleared:
        break;
    }
}
