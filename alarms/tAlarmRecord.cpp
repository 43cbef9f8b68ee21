/*
 * Keeps the active alarms in the order they were raised, at most one for each id. A changing
 * method finds and alters its entry under a single lock, copies the text it needs, releases the
 * lock and only then logs and emits Changed. That order matters: the mutex is not recursive, and a
 * slot run directly by Changed may call Snapshot or Acknowledge at once. Readers work on copies,
 * so they can change the record while they go through the list.
 */
#include "alarms/tAlarmRecord.h"

#include "app/LogFile.h"

#include <QMutexLocker>
#include <QStringList>

namespace {

QString JsonString(const QString& text)
{
    // Escapes what JSON does not allow inside a string: a quote, a backslash and control
    // characters. Other characters, non-ASCII ones included, pass unchanged.
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace

tAlarmRecord& tAlarmRecord::instance()
{
    // Built at the first call; if several threads arrive together, the language has one build it
    // while the others wait.
    static tAlarmRecord record;
    return record;
}

// The lock must be held until the index has been used, since another thread's removal would shift
// the entries.
int tAlarmRecord::IndexOf(const QString& id) const
{
    for (int i = 0; i < m_alarms.size(); ++i)
        if (m_alarms[i].id == id)
            return i;
    return -1;
}

void tAlarmRecord::Log(const char* what, const QString& text) const
{
    logLine(QStringLiteral("[ALARM]  ") + QLatin1String(what) + QStringLiteral(": ") + text, true);
}

bool tAlarmRecord::Raise(const QString& id, eAlarmKind kind, const QString& text, bool clearOnAcknowledge)
{
    bool added = false;
    bool changed = false;
    {
        QMutexLocker locker(&m_lock);
        // Search and append share one lock, so two threads raising the same id cannot both add it.
        const int index = IndexOf(id);
        if (index < 0) {
            tAlarm alarm;
            alarm.id = id;
            alarm.kind = kind;
            alarm.text = text;
            alarm.raisedUtc = QDateTime::currentDateTimeUtc();
            alarm.clearOnAcknowledge = clearOnAcknowledge;
            m_alarms.append(alarm);
            // For an id already active, kind, time, acknowledgement and clearOnAcknowledge stay;
            // only a different text is taken over.
            added = changed = true;
        } else if (m_alarms[index].text != text) {
            m_alarms[index].text = text;
            changed = true;
        }
    }
    if (added)
        Log("raised", text);
    // A repeat with the same text stays silent and costs the listeners no rebuild.
    if (changed)
        emit Changed();
    return added;
}

// Emits no Changed, as the flag shows neither on the bar nor in the JSON. An unknown id is
// ignored.
void tAlarmRecord::SetClearOnAcknowledge(const QString& id, bool clear)
{
    QMutexLocker locker(&m_lock);
    const int index = IndexOf(id);
    if (index >= 0)
        m_alarms[index].clearOnAcknowledge = clear;
}

bool tAlarmRecord::Clear(const QString& id)
{
    QString text;
    {
        QMutexLocker locker(&m_lock);
        const int index = IndexOf(id);
        if (index < 0)
            return false;
        // Copied before the entry goes, as the log line is written after the removal.
        text = m_alarms[index].text;
        m_alarms.remove(index);
    }
    Log("cleared", text);
    emit Changed();
    return true;
}

void tAlarmRecord::ClearAll()
{
    // Listeners get one Changed for each kind that had alarms, not one for the whole call.
    for (const eAlarmKind kind : kAllKinds)
        ClearKindExcept(kind, {});
}

void tAlarmRecord::ClearKindExcept(eAlarmKind kind, const QStringList& keep)
{
    QStringList cleared;
    {
        QMutexLocker locker(&m_lock);
        // Runs backward so that a removal does not shift the entries still to be checked.
        // Prepending then puts the texts back in the order raised.
        for (int i = m_alarms.size() - 1; i >= 0; --i) {
            if (m_alarms[i].kind != kind || keep.contains(m_alarms[i].id))
                continue;
            cleared.prepend(m_alarms[i].text);
            m_alarms.remove(i);
        }
    }
    for (const QString& text : cleared)
        Log("cleared", text);
    // One signal for the whole batch, and none when nothing matched.
    if (!cleared.isEmpty())
        emit Changed();
}

bool tAlarmRecord::Acknowledge(const QString& id)
{
    QString text;
    bool removed = false;
    {
        QMutexLocker locker(&m_lock);
        const int index = IndexOf(id);
        // A second press changes nothing: no log entry and no signal.
        if (index < 0 || m_alarms[index].acknowledged)
            return false;
        text = m_alarms[index].text;
        // An event leaves the list here and is logged as acknowledged and then as cleared; a
        // lasting condition stays, marked.
        if (m_alarms[index].clearOnAcknowledge) {
            m_alarms.remove(index);
            removed = true;
        } else {
            m_alarms[index].acknowledged = true;
        }
    }
    Log("acknowledged", text);
    if (removed)
        Log("cleared", text);
    emit Changed();
    return true;
}

QVector<tAlarm> tAlarmRecord::Snapshot() const
{
    QMutexLocker locker(&m_lock);
    // Later changes to the record do not reach the returned copy.
    return m_alarms;
}

bool tAlarmRecord::Contains(const QString& id) const
{
    QMutexLocker locker(&m_lock);
    return IndexOf(id) >= 0;
}

int tAlarmRecord::UnacknowledgedCount() const
{
    QMutexLocker locker(&m_lock);
    int count = 0;
    for (const tAlarm& alarm : m_alarms)
        count += alarm.acknowledged ? 0 : 1;
    return count;
}

// These names go out in the JSON, so its readers depend on them.
QString tAlarmRecord::KindName(eAlarmKind kind)
{
    switch (kind) {
    case eAlarmKind::GuardZone: return QStringLiteral("guard_zone");
    case eAlarmKind::DangerousTarget: return QStringLiteral("dangerous_target");
    case eAlarmKind::RadarError: return QStringLiteral("radar_error");
    case eAlarmKind::VideoLost: return QStringLiteral("video_lost");
    case eAlarmKind::TargetLost: return QStringLiteral("target_lost");
    case eAlarmKind::ZoneNotMonitored: return QStringLiteral("zone_not_monitored");
    case eAlarmKind::ConnectionLost: return QStringLiteral("connection_lost");
    case eAlarmKind::VideoDegraded: return QStringLiteral("video_degraded");
    case eAlarmKind::CapturesFailed: return QStringLiteral("captures_failed");
    }
    return QStringLiteral("unknown");
}

QString tAlarmRecord::ToJson(qint64 epochSeconds) const
{
    // The counts and the list come from this one copy, so they agree even if another thread
    // changes the record meanwhile.
    const QVector<tAlarm> alarms = Snapshot();
    int unacknowledged = 0;
    QString list;
    for (const tAlarm& alarm : alarms) {
        unacknowledged += alarm.acknowledged ? 0 : 1;
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += QStringLiteral("{\"id\":") + JsonString(alarm.id);
        // Needs no escaping, as KindName returns only fixed plain words.
        list += QStringLiteral(",\"kind\":\"") + KindName(alarm.kind);
        list += QStringLiteral("\",\"text\":") + JsonString(alarm.text);
        list += QStringLiteral(",\"raised\":") + QString::number(alarm.raisedUtc.toSecsSinceEpoch());
        list += QStringLiteral(",\"acknowledged\":") + (alarm.acknowledged ? QStringLiteral("true") : QStringLiteral("false"));
        list += QLatin1Char('}');
    }
    // Without alarms and at time 100 this gives
    // {"timestamp":100,"count":0,"unacknowledged":0,"alarms":[]}.
    return QStringLiteral("{\"timestamp\":") + QString::number(epochSeconds) + QStringLiteral(",\"count\":")
           + QString::number(alarms.size()) + QStringLiteral(",\"unacknowledged\":") + QString::number(unacknowledged)
           + QStringLiteral(",\"alarms\":[") + list + QStringLiteral("]}");
}
