/*
 * Turns library callbacks, alarm changes and own-ship updates into time-stamped records for
 * m_Recorder. What stays in force goes through keep(), so that it can open a later file; single
 * events go through add() and are only recorded. SetRadar, SetRecording and the one-second
 * Housekeeping decide when a file begins or ends, and they do so through Start and Stop. Both of
 * these finish in Publish, which brings m_Published, the shared tRadarStatus and the
 * RecordingChanged signal into line.
 */
#include "recorder/tRadarRecorder.h"

#include "alarms/tAlarmRecord.h"
#include "app/Config.h"
#include "app/LogFile.h"
#include "cmdport/tRadarStatus.h"

#include <QRVClient/tImageClientRecords.h>
#include <QRVClient/tTargetTrackingRecords.h>

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <chrono>
#include <filesystem>

using namespace Vesmar::RadarSDK;
using RecordingFormat::eRecordType;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

void recLog(const QString& line)
{
    logLine(QStringLiteral("[REC]    ") + line, true);
}

std::filesystem::path toPath(const QString& path)
{
#ifdef _WIN32
    // On Windows a path built from a narrow string is read in the system code page, which would
    // garble other characters; the wide form keeps them.
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(path.toStdString());
#endif
}

bool alwaysOnConfigured()
{
    // Only the exact value "1" counts as on; anything else, or no entry, is off.
    return readConfigValue(configFilePath(), QStringLiteral("radar_record")) == QLatin1String("1");
}

qint64 capBytes()
{
    // Widened to qint64 before multiplying: the default of 10240 MB is 10737418240 bytes, more
    // than a 32-bit int can hold.
    return qint64(positiveIntOr(readConfigValue(configFilePath(), QStringLiteral("radar_record_max_mb")),
                                int(tRadarRecorder::kDefaultMaxMB)))
        * kMiB;
}

} // namespace

tRadarRecorder::tRadarRecorder(tAlarmRecord& alarms, QObject* parent)
    : QObject(parent)
    , m_Alarms(alarms)
    , m_Recorder([](const std::string& line) { recLog(QString::fromStdString(line)); })
{
    connect(&m_Alarms, &tAlarmRecord::Changed, this, &tRadarRecorder::AlarmsChanged, Qt::QueuedConnection);
    connect(&m_Housekeeping, &QTimer::timeout, this, &tRadarRecorder::Housekeeping);
    m_Housekeeping.start(1000);
    // Takes in the alarms already active, for which no Changed signal will come.
    AlarmsChanged();
    QMutexLocker locker(&tRadarStatus::lock());
    tRadarStatus::instance().recorder = this;
    tRadarStatus::instance().recording = false;
}

tRadarRecorder::~tRadarRecorder()
{
    {
        // Withdrawn from the shared status before the writer stops, so that whoever looks there
        // under the lock no longer finds this object.
        QMutexLocker locker(&tRadarStatus::lock());
        if (tRadarStatus::instance().recorder == this)
            tRadarStatus::instance().recorder = nullptr;
        tRadarStatus::instance().recording = false;
    }
    m_Recorder.stop();
}

QString tRadarRecorder::RecordingsDirectory()
{
    return recordingsDirectory();
}

QString tRadarRecorder::FileNameFor(const QString& serial, const QDateTime& startUtc)
{
    QString safe;
    // Only ASCII letters, digits, "-" and "." pass; each other character becomes "_", so "AB/12é"
    // gives "AB_12_". An empty serial becomes "radar".
    for (const QChar c : serial)
        safe += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.')) && c.unicode() < 128
            ? c : QLatin1Char('_');
    if (safe.isEmpty())
        safe = QStringLiteral("radar");
    return safe + QLatin1Char('_') + startUtc.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")) + recordingSuffix();
}

QStringList tRadarRecorder::EnforceCap(const QString& directory, qint64 maxBytes, const QString& keep, int busy_s)
{
    QDir dir(directory);
    // Oldest first: by the time they were last written, then by name.
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*") + recordingSuffix()}, QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& f : files)
        total += f.size();
    QStringList deleted;
    const QDateTime busySince = QDateTime::currentDateTimeUtc().addSecs(-busy_s);
    // With files of 40, 30 and 50 MB, oldest first, and a cap of 100, the total of 120 drops to 80
    // after the first deletion and the loop ends.
    for (const QFileInfo& f : files) {
        if (total <= maxBytes)
            break;
        // Spared files still count in the total, so newer ones may go in their place, and the
        // folder can stay over the cap when only spared files are left.
        if (f.fileName() == keep || f.lastModified().toUTC() > busySince)
            continue;
        // The total shrinks only when the deletion worked; a file that cannot be removed is passed
        // over and the next one is tried.
        if (QFile::remove(f.absoluteFilePath())) {
            total -= f.size();
            deleted << f.fileName();
            recLog(QStringLiteral("deleted %1 (%2 bytes): the recordings folder is over its cap of %3 MB")
                    .arg(f.fileName()).arg(f.size()).arg(maxBytes / kMiB));
        }
    }
    return deleted;
}

int64_t tRadarRecorder::Now_us()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void tRadarRecorder::SetRadar(const QString& serial)
{
    if (serial == m_Serial)
        return;
    // m_Published also covers a writer that gave up before Housekeeping noticed, so the end is
    // still announced.
    if (m_Recorder.recording() || m_Published)
        Stop();
    m_Serial = serial;
    // A stop by hand holds only for the radar it was made on.
    m_OperatorStopped = false;
    // Another radar's state must not open this radar's recording; the
    // station's alarms stand until the alarm record says otherwise.
    m_Recorder.forgetAll();
    // forgetAll() dropped the alarms as well, and AlarmsChanged would not raise them again because
    // m_ActiveAlarms already lists them, so they are put back here.
    for (auto it = m_ActiveAlarms.cbegin(); it != m_ActiveAlarms.cend(); ++it) {
        const auto payload = RecordingFormat::encodeAlarmEvent({it->kind, it.key().toStdString(), it->text.toStdString()});
        m_Recorder.keep(eRecordType::AlarmRaised, it.key().toStdString(), Now_us(), payload.data(), payload.size());
    }
    if (!m_Serial.isEmpty() && alwaysOnConfigured()) {
        m_AlwaysOn = true;
        Start();
    }
}

bool tRadarRecorder::Recording() const
{
    return m_Recorder.recording();
}

QString tRadarRecorder::CurrentFile() const
{
    if (!m_Recorder.recording())
        return QString();
    return QString::fromStdString(m_Recorder.file().u8string());
}

bool tRadarRecorder::SetRecording(bool on)
{
    if (m_Serial.isEmpty())
        return false;
    if (!on) {
        // Without this mark, Housekeeping would start recording again within ten seconds when
        // radar_record=1.
        m_OperatorStopped = true;
        m_AlwaysOn = false;
        Stop();
        return true;
    }
    // An always-on recording that is already running keeps m_AlwaysOn, and so goes on rolling to
    // new files.
    if (m_Recorder.recording())
        return true;
    m_AlwaysOn = false;
    return Start();
}

bool tRadarRecorder::Start()
{
    const QString directory = RecordingsDirectory();
    QDir().mkpath(directory);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    RecordingFormat::tHeader header;
    header.serial = m_Serial.toStdString();
    header.startTime_us = Now_us();
    // Two stations (or two starts within a second) never share a name: the
    // writer refuses an existing file, and the next number is tried.
    // The radar's state as it stands, its live targets and the alarms active
    // open the file: the recorder keeps them (Report, keep()).
    const QString base = FileNameFor(m_Serial, now);
    bool started = false;
    // The first try uses the plain name; later ones put _2 to _100 before the suffix. A failure
    // that leaves no file of that name is not a clash, so the loop gives up at once.
    for (int n = 1; n <= 100 && !started; ++n) {
        const QString name = n == 1 ? base : base.left(base.size() - recordingSuffix().size()) + QStringLiteral("_%1").arg(n) + recordingSuffix();
        if (QFileInfo::exists(directory + name))
            continue;
        started = m_Recorder.start(toPath(directory + name), header);
        if (!started && QFileInfo::exists(directory + name))
            continue;           // taken between the look and the creation
        if (!started)
            break;
    }
    if (!started) {
        Publish(false);
        return false;
    }
    m_StartedUtc = now;
    // Trimmed after the new file exists, so that it is counted, and named as the one to keep.
    EnforceCap(directory, capBytes(), QFileInfo(CurrentFile()).fileName());
    Publish(true);
    return true;
}

void tRadarRecorder::Stop()
{
    m_Recorder.stop();
    Publish(false);
}

void tRadarRecorder::Publish(bool recording)
{
    {
        // The lock is released before the signal goes out, because a directly connected slot may
        // want to take it.
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus::instance().recording = recording;
    }
    // Signals only a real change. Rolling to a new file is such a change twice over: Stop
    // announces false, then Start announces true.
    if (recording != m_Published) {
        m_Published = recording;
        emit RecordingChanged(recording);
    }
}

void tRadarRecorder::Housekeeping()
{
    ++m_Ticks;
    if (m_Published && !m_Recorder.recording()) {
        // The writer gave up (full disk, folder gone); it has said why.
        Stop();
        return;
    }
    // Checked at every tick, but only for always-on recordings; one started by hand stays in a
    // single file however long it runs.
    if (m_Published && m_AlwaysOn && m_StartedUtc.msecsTo(QDateTime::currentDateTimeUtc()) >= kRollAfter_ms) {
        Stop();
        Start();
        return;
    }
    // The timer ticks once a second, so the folder scan and the configuration check below run
    // every tenth second.
    if (m_Ticks % 10 != 0)
        return;
    if (m_Published) {
        EnforceCap(RecordingsDirectory(), capBytes(), QFileInfo(CurrentFile()).fileName());
    } else if (!m_Serial.isEmpty() && !m_OperatorStopped && alwaysOnConfigured()) {
        m_AlwaysOn = true;
        Start();
    }
}

void tRadarRecorder::AlarmsChanged()
{
    // The record is compared with m_ActiveAlarms by id: an id only in the new map was raised, one
    // only in the old map was cleared. An alarm whose text alone changed writes no record.
    QMap<QString, tKnownAlarm> now;
    for (const tAlarm& a : m_Alarms.Snapshot())
        now.insert(a.id, {uint8_t(a.kind), a.text});
    const int64_t t = Now_us();
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_ActiveAlarms.contains(it.key()))
            continue;
        const auto payload = RecordingFormat::encodeAlarmEvent({it->kind, it.key().toStdString(), it->text.toStdString()});
        m_Recorder.keep(eRecordType::AlarmRaised, it.key().toStdString(), t, payload.data(), payload.size());
    }
    for (auto it = m_ActiveAlarms.cbegin(); it != m_ActiveAlarms.cend(); ++it) {
        if (now.contains(it.key()))
            continue;
        const auto payload = RecordingFormat::encodeAlarmEvent({it->kind, it.key().toStdString(), it->text.toStdString()});
        // The clearing is an event of its own, while the kept raise is forgotten so that later
        // files do not open with an alarm that is over.
        m_Recorder.add(eRecordType::AlarmCleared, t, payload.data(), payload.size());
        m_Recorder.forget(eRecordType::AlarmRaised, it.key().toStdString());
    }
    m_ActiveAlarms = now;
}

void tRadarRecorder::OwnShipChanged(double heading_deg, double latitude_deg, double longitude_deg, double cog_deg,
                                    double sog_kn)
{
    const auto payload = RecordingFormat::encodeOwnShip({heading_deg, latitude_deg, longitude_deg, cog_deg, sog_kn});
    Report(eRecordType::OwnShip, payload.data(), payload.size());
}

void tRadarRecorder::Report(eRecordType type, const void* data, std::size_t size)
{
    // The empty key gives each record type a single place, so a new report takes over from the
    // last one of its type.
    m_Recorder.keep(type, std::string(), Now_us(), data, size);
}

void tRadarRecorder::UpdateMode(const tMode* mode)
{
    Report(eRecordType::Mode, mode, sizeof *mode);
}

void tRadarRecorder::UpdateSetup(const tSetup* setup)
{
    Report(eRecordType::Setup, setup, sizeof *setup);
}

void tRadarRecorder::UpdateSetupExtended(const tSetupExtended* setup, int32_t level)
{
    std::vector<uint8_t> payload;
    // The level is not part of the setup struct, so it is written in front of the struct's bytes.
    RecordingFormat::putU32(payload, uint32_t(level));
    const auto* bytes = reinterpret_cast<const uint8_t*>(setup);
    payload.insert(payload.end(), bytes, bytes + sizeof *setup);
    Report(eRecordType::SetupExtended, payload.data(), payload.size());
}

void tRadarRecorder::UpdateProperties(const tProperties* properties)
{
    Report(eRecordType::Properties, properties, sizeof *properties);
}

void tRadarRecorder::UpdateGuardZoneAlarm(const tGuardZoneAlarm* alarm)
{
    // The zone's alarm state stands until its next report.
    m_Recorder.keep(eRecordType::GuardZoneAlarm, std::to_string(alarm->zone), Now_us(), alarm, sizeof *alarm);
}

void tRadarRecorder::UpdateRadarError(const tRadarError* error)
{
    // Added, not kept: an error report is a moment in time and must not reappear at the start of a
    // later file.
    m_Recorder.add(eRecordType::RadarError, Now_us(), error, sizeof *error);
}

void tRadarRecorder::UpdateActiveErrors(uint8_t count, const uint32_t* errorTypes)
{
    std::vector<uint8_t> payload;
    // The count goes first, then the codes. A count of zero is reported too and replaces the
    // earlier list, so errors that have ended do not stay in force.
    RecordingFormat::putU8(payload, count);
    for (unsigned i = 0; i < count; ++i)
        RecordingFormat::putU32(payload, errorTypes[i]);
    Report(eRecordType::ActiveErrors, payload.data(), payload.size());
}

void tRadarRecorder::UpdateAdvancedState(const tAdvancedState* state)
{
    Report(eRecordType::AdvancedState, state, sizeof *state);
}

void tRadarRecorder::UpdateSpoke(const Spoke::t9174Spoke* spoke)
{
    m_Recorder.add(eRecordType::Spoke, Now_us(), spoke, sizeof *spoke);
}

void tRadarRecorder::UpdateTarget(const tTarget* target)
{
    // A live track is in force until the tracker lets it go.
    const std::string key = std::to_string(target->serverID);
    if (target->valid) {
        m_Recorder.keep(eRecordType::Target, key, Now_us(), target, sizeof *target);
    } else {
        // The final report is still recorded, so the file shows the track ending, before its kept
        // state is dropped. The server ID as key keeps the tracks apart.
        m_Recorder.add(eRecordType::Target, Now_us(), target, sizeof *target);
        m_Recorder.forget(eRecordType::Target, key);
    }
}

void tRadarRecorder::UpdateAlarmState(const tTTAlarmState* state)
{
    Report(eRecordType::TrackingAlarmState, state, sizeof *state);
}
