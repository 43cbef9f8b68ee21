/*
 * Turns the bytes of one received command into one reply text, acting on the radar, the user
 * interface or the process on the way. dispatchCommand compares the text with the fixed commands
 * first and then lets parseSettingCommand and runSetting handle the numeric ones. The image
 * client, scanner panel and recorder are found through tRadarStatus: each pointer is copied under
 * the status lock, which is released before the object is used. Kill and restart differ from the
 * rest: they write their own reply, because they close the socket before dispatchCommand returns,
 * and they report that through serviceEnded.
 */
#include "cmdport/CommandDispatcher.h"

#include <QHostAddress>

#include "alarms/MonotonicClock.h"
#include "alarms/tAlarmRecord.h"
#include "app/LogFile.h"
#include "cmdport/RadarRequests.h"
#include "cmdport/tRadarStatus.h"
#include "ownship/tAisTargets.h"
#include "ownship/tOwnShipSource.h"
#include "service/SystemdNotify.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace CommandPort {

// Ranges a command can select, in metres and ascending. The first and last are also the limits
// parseSettingCommand clamps to, and snapRange counts on there being 22, so a change here has to
// be made in those places too.
const int kCommandRanges[22] = {29,   39,   50,   58,   72,    116,   232,   463,   926,   1389,  1852,
                                2778, 3704, 5556, 7408, 11112, 14816, 22224, 29632, 44448, 66672, 88896};

const int kReplyWaitMs = 3000;

void writeReply(QTcpSocket* client, const QString& text, int waitMs)
{
    // A client that has already gone gets nothing: waiting on an unconnected
    // socket only earns a warning per reply.
    if (!client || client->state() != QAbstractSocket::ConnectedState)
        return;
    client->write(text.toUtf8() + "\r\n");
    client->flush();
    // Flushing can itself reveal that the peer has gone, so the state is tested again before the
    // blocking wait.
    if (client->state() == QAbstractSocket::ConnectedState)
        client->waitForBytesWritten(waitMs);
}

namespace {

// Pairs a range in metres with its display text. The table goes beyond kCommandRanges, up to
// 177792, so a larger range found in the status can still be named although no command selects it.
struct RangeName
{
    int metres;
    const char* text;
};

const RangeName kRangeNames[] = {
    {29, "1/64nm"},  {39, "1/48nm"},   {50, "1/37nm"},   {58, "1/32nm"},   {72, "1/24nm"},
    {116, "1/16nm"}, {232, "1/8nm"},   {463, "1/4nm"},   {926, "1/2nm"},   {1389, "3/4nm"},
    {1852, "1nm"},   {2778, "1.5nm"},  {3704, "2nm"},    {5556, "3nm"},    {7408, "4nm"},
    {11112, "6nm"},  {14816, "8nm"},   {22224, "12nm"},  {29632, "16nm"},  {44448, "24nm"},
    {66672, "36nm"}, {88896, "48nm"},  {118528, "64nm"}, {133344, "72nm"}, {177792, "96nm"},
};

// Limits each wait on the way out, for the last reply and for the disconnect, so a client that
// stops reading cannot hold up the end of the process for long.
const int kFinalReplyWaitMs = 1000;

void closeEverything(QTcpSocket* client, QTcpServer* server)
{
    if (client && client->state() != QAbstractSocket::UnconnectedState) {
        // With data still unsent the socket enters its closing state instead of disconnecting at
        // once; the wait below gives the last reply time to leave before close discards what
        // remains.
        client->disconnectFromHost();
        if (client->state() != QAbstractSocket::UnconnectedState)
            client->waitForDisconnected(kFinalReplyWaitMs);
        client->close();
    }
    if (server)
        server->close();
}

void quitApplication()
{
    // Queued to the application object, so quit runs from its event loop and not inside this call.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, &QCoreApplication::quit);
}

qint64 nowEpochSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Must be called from a thread other than the panel's: a blocking queued call to one's own thread
// never returns. The handler's outcome is not fetched, so OK means that the handler was run, not
// that the radar changed state.
QString kick(bool on)
{
    QObject* panel = nullptr;
    {
        QMutexLocker locker(&tRadarStatus::lock());
        panel = tRadarStatus::instance().scannerPanel;
    }
    if (!panel)
        return QStringLiteral("ERR no_scanner_ui");
    // The status lock is not held here: the panel's handler takes it itself,
    // on the user-interface thread, while this thread waits.
    const bool invoked =
        QMetaObject::invokeMethod(panel, "ApplyKickRadarFromRemote", Qt::BlockingQueuedConnection, Q_ARG(bool, on));
    if (on)
        return invoked ? QStringLiteral("OK radar.power kick") : QStringLiteral("ERR radar.power kick_invoke_failed");
    return invoked ? QStringLiteral("OK radar.power unkick") : QStringLiteral("ERR radar.power unkick_invoke_failed");
}

Vesmar::RadarSDK::tImageClient* publishedImageClient()
{
    QMutexLocker locker(&tRadarStatus::lock());
    return tRadarStatus::instance().imageClient;
}

// Expects a command from parseSettingCommand, whose values are already clamped: percentages of 0
// to 100 become levels of 0 to 255 and fit the 8-bit casts. The reply repeats the value used, not
// the one typed: a request for range 1800 is answered with 1852.
QString runSetting(const SettingCommand& command)
{
    auto* client = publishedImageClient();
    if (!client)
        return QStringLiteral("ERR no_client");
    switch (command.kind) {
    case SettingCommand::Range:
        RadarRequests::setRange(client, uint32_t(command.value));
        return QStringLiteral("OK radar.range %1").arg(command.value);
    case SettingCommand::Gain:
        RadarRequests::setManualGain(client, uint8_t(percentToLevel(command.value)));
        return QStringLiteral("OK radar.gain %1").arg(command.value);
    case SettingCommand::Rain:
        RadarRequests::setRain(client, uint8_t(percentToLevel(command.value)));
        return QStringLiteral("OK radar.rain %1").arg(command.value);
    case SettingCommand::Sea:
        // Sea goes to the radar as the percentage itself, unlike the others.
        RadarRequests::setManualSea(client, uint8_t(command.value));
        return QStringLiteral("OK radar.sea %1").arg(command.value);
    case SettingCommand::Ftc:
        RadarRequests::setFTC(client, uint8_t(percentToLevel(command.value)));
        return QStringLiteral("OK radar.ftc %1").arg(command.value);
    }
    return QStringLiteral("ERR cmd");
}

QString record(bool on)
{
    QObject* recorder = nullptr;
    {
        QMutexLocker locker(&tRadarStatus::lock());
        // Without an image client the recorder is not asked at all, so no_client takes precedence
        // over no_recorder.
        if (!tRadarStatus::instance().imageClient)
            return QStringLiteral("ERR no_client");
        recorder = tRadarStatus::instance().recorder;
    }
    if (!recorder)
        return QStringLiteral("ERR no_recorder");
    // The recorder takes the status lock itself, on the user-interface
    // thread, while this thread waits.
    bool done = false;
    // Two things can go wrong: the call may not be delivered, or SetRecording may return false.
    // Success needs both flags. As with the panel, the recorder has to live in another thread than
    // this one.
    const bool invoked = QMetaObject::invokeMethod(recorder, "SetRecording", Qt::BlockingQueuedConnection,
                                                   Q_RETURN_ARG(bool, done), Q_ARG(bool, on));
    if (!invoked || !done)
        return on ? QStringLiteral("ERR radar.record cannot_record") : QStringLiteral("ERR radar.record off_failed");
    return on ? QStringLiteral("OK radar.record on") : QStringLiteral("OK radar.record off");
}

// The modes are the numbers powerModeText names: 0 off, 2 standby, 3 transmit. Every number but 0
// and 2 ends in the default branch and transmits, so a new caller must not pass 1 expecting
// something milder.
QString power(int mode)
{
    auto* client = publishedImageClient();
    if (!client)
        return QStringLiteral("ERR no_client");
    switch (mode) {
    case 0:
        RadarRequests::setPower(client, false);
        return QStringLiteral("OK radar.power off");
    case 2:
        // Standby is powered but not transmitting, so it takes two requests, power first.
        RadarRequests::setPower(client, true);
        RadarRequests::setTransmit(client, false);
        return QStringLiteral("OK radar.power standby");
    default:
        RadarRequests::setPower(client, true);
        RadarRequests::setTransmit(client, true);
        return QStringLiteral("OK radar.power transmit");
    }
}

void kill(QTcpSocket* client, QTcpServer* server)
{
    // Replies first, since closeEverything ends the connection the reply travels on.
    writeReply(client, QStringLiteral("OK radar.kill"), kFinalReplyWaitMs);
    // Tells systemd that the service is ending on purpose, before the sockets close.
    SystemdNotify::send(QStringLiteral("STOPPING=1"));
    closeEverything(client, server);
    logLine(QStringLiteral("[Cmd]    radar service terminated (killed)"), true);
    logLine(QString(), false);
    quitApplication();
}

// Starts a detached copy of this program and then ends this process, whether or not the copy
// started.
void restart(QTcpSocket* client, QTcpServer* server)
{
    writeReply(client, QStringLiteral("{\"status\":\"RESTARTING\"}"), kFinalReplyWaitMs);
    QProcess successor;
    successor.setProgram(QCoreApplication::applicationFilePath());
    // The first argument is the program's own name, which setProgram already supplies. Keeping the
    // working directory lets relative paths among the arguments mean the same to the successor.
    successor.setArguments(QCoreApplication::arguments().mid(1));
    successor.setWorkingDirectory(QDir::currentPath());
    successor.setProcessEnvironment(SystemdNotify::successorEnvironment());
    qint64 successorPid = 0;
    const bool started = successor.startDetached(&successorPid);
    // Under systemd the successor becomes the service's main process, or the
    // service would end with this one and take the successor down with it.
    if (started)
        SystemdNotify::handOver(successorPid);
    // The client has already been told RESTARTING, so a failed start reaches it as a second reply
    // line.
    if (!started)
        writeReply(client, QStringLiteral("{\"status\":\"ERR restart_spawn_failed\"}"), kFinalReplyWaitMs);
    closeEverything(client, server);
    logLine(started ? QStringLiteral("[Cmd]    radar service restarting (self-spawned)")
                    : QStringLiteral("[Cmd]    radar service restart FAILED to self-spawn"),
            true);
    logLine(QString(), false);
    quitApplication();
}

} // namespace

// Picks the command range nearest to the given metres. Only a strictly smaller distance replaces
// the best so far, so a tie goes to the shorter range: 54 lies 4 from both 50 and 58 and gives 50.
// The subtraction is done in 64 bits so that no int can overflow it.
int snapRange(int metres)
{
    int best = kCommandRanges[0];
    long long bestDistance = std::llabs(static_cast<long long>(metres) - best);
    for (int i = 1; i < 22; ++i) {
        const long long distance = std::llabs(static_cast<long long>(metres) - kCommandRanges[i]);
        if (distance < bestDistance) {
            best = kCommandRanges[i];
            bestDistance = distance;
        }
    }
    return best;
}

// Needs an exact match; a value between two table entries is unknown, not rounded.
QString rangeText(int metres)
{
    for (const RangeName& name : kRangeNames)
        if (name.metres == metres)
            return QString::fromLatin1(name.text);
    return QStringLiteral("unknown");
}

QString powerModeText(int power)
{
    switch (power) {
    case 0: return QStringLiteral("off");
    case 1: return QStringLiteral("connect");
    case 2: return QStringLiteral("standby");
    case 3: return QStringLiteral("transmit");
    default: return QStringLiteral("unknown");
    }
}

// Scales 0 to 100 onto 0 to 255 in whole numbers; adding 50 before the division rounds to nearest
// instead of down. So 1 gives 305 / 100 = 3, 50 gives 12800 / 100 = 128 and 100 gives exactly 255.
// The rounding holds for non-negative input only.
int percentToLevel(int percent)
{
    return (percent * 255 + 50) / 100;
}

// Makes text fit between JSON quotes, which the caller adds. It works on UTF-16 units and passes
// everything outside the escaped set through, so surrogate pairs stay intact.
QString jsonEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString healthJson(bool health, qint64 epochSeconds)
{
    // Chained arg calls are fine here because neither inserted text can contain a percent sign.
    return QStringLiteral("{\"status\":\"%1\",\"timestamp\":%2}")
        .arg(health ? QStringLiteral("OK") : QStringLiteral("ERR"))
        .arg(epochSeconds);
}

// Reads the status without locking, so the caller passes a snapshot. Only serial and playbackTime
// are free text and need escaping; the other values are numbers or fixed words.
QString stateJson(const tRadarStatus& s, qint64 epochSeconds)
{
    // Built piece by piece rather than with one QString::arg chain: a serial
    // that itself contains "%1" must not be substituted again.
    QString json;
    json += QStringLiteral("{\"health\":\"") + (s.health ? QStringLiteral("OK") : QStringLiteral("ERR"));
    json += QStringLiteral("\",\"timestamp\":") + QString::number(epochSeconds);
    json += QStringLiteral(",\"range\":") + QString::number(s.range);
    // A text value leaves its quote open and the next piece begins by closing it, so a field added
    // or moved must keep the quotes paired with its neighbours.
    json += QStringLiteral(",\"range_text\":\"") + rangeText(s.range);
    json += QStringLiteral("\",\"power\":") + QString::number(s.power);
    json += QStringLiteral(",\"power_mode\":\"") + powerModeText(s.power);
    json += QStringLiteral("\",\"transmit\":") + QString::number(s.transmit);
    json += QStringLiteral(",\"kick\":") + QString::number(s.kick);
    json += QStringLiteral(",\"rpm\":") + QString::number(s.rpm);
    json += QStringLiteral(",\"gain\":") + QString::number(s.gain);
    json += QStringLiteral(",\"sea\":") + QString::number(s.sea);
    json += QStringLiteral(",\"rain\":") + QString::number(s.rain);
    json += QStringLiteral(",\"ftc\":") + QString::number(s.ftc);
    json += QStringLiteral(",\"serial\":\"") + jsonEscape(s.serial);
    json += QStringLiteral("\",\"recording\":") + QString::number(s.recording ? 1 : 0);
    json += QStringLiteral(",\"playback\":") + QString::number(s.playback ? 1 : 0);
    json += QStringLiteral(",\"playback_time\":\"") + jsonEscape(s.playbackTime) + QStringLiteral("\"}");
    return json;
}

// Accepts exactly three words, with any number of spaces between them. An unknown name or a value
// that is not a whole number gives nullopt, which dispatchCommand answers with ERR cmd.
std::optional<SettingCommand> parseSettingCommand(const QString& commandText)
{
    const QStringList words = commandText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 3 || words[0] != QLatin1String("set"))
        return std::nullopt;

    // A new setting needs an entry here and a case in runSetting.
    static const struct
    {
        const char* name;
        SettingCommand::Kind kind;
    } kNames[] = {
        {"radar.range", SettingCommand::Range}, {"radar.gain", SettingCommand::Gain},
        {"radar.rain", SettingCommand::Rain},   {"radar.sea", SettingCommand::Sea},
        {"radar.ftc", SettingCommand::Ftc},
    };
    for (const auto& entry : kNames) {
        if (words[1] != QLatin1String(entry.name))
            continue;
        bool ok = false;
        // Parsed wide so that an out-of-range number is clamped, not refused.
        qlonglong n = words[2].toLongLong(&ok, 10);
        if (!ok) {
            // Too long even for 64 bits: still a number, clamped by its sign.
            static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
            // Tells overflow from text that is no number, since toLongLong fails on both. A gain
            // of thirty nines passes and ends up as 100, while 5x is refused.
            if (!integer.match(words[2]).hasMatch())
                return std::nullopt;
            n = words[2].startsWith(QLatin1Char('-')) ? std::numeric_limits<qlonglong>::min()
                                                      : std::numeric_limits<qlonglong>::max();
        }
        // Clamped while still 64 bits wide, because narrowing to int first could turn a huge
        // number into a plausible one. A range of 5000 snaps to 5556, and 999999 is clamped to
        // 88896.
        if (entry.kind == SettingCommand::Range)
            return SettingCommand{entry.kind, snapRange(int(std::clamp<qlonglong>(n, 29, 88896)))};
        return SettingCommand{entry.kind, int(std::clamp<qlonglong>(n, 0, 100))};
    }
    return std::nullopt;
}

// Prepares a received command for the log: cut to kEchoLimit, with control characters replaced, so
// that a line break inside a command cannot start a log line of its own. The original length is
// added only when something was cut.
QString echoText(const QString& command)
{
    QString shown = command.left(kEchoLimit);
    for (QChar& c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    }
    if (command.size() > kEchoLimit)
        shown += QStringLiteral("\u2026 (%1 characters)").arg(command.size());
    return shown;
}

QString peerText(const QTcpSocket* client)
{
    bool isV4 = false;
    // Also succeeds for an IPv4 address mapped into IPv6, as a dual-stack listener reports it, so
    // such a peer is shown in the familiar dotted form.
    const quint32 v4 = client->peerAddress().toIPv4Address(&isV4);
    const QString address = isV4 ? QHostAddress(v4).toString() : client->peerAddress().toString();
    return address + QLatin1Char(':') + QString::number(client->peerPort());
}

// Returns the reply for the caller to send, except after kill and restart: those have written it
// and closed client and server, so the caller should check serviceEnded before using either again.
// The call can block, on the user-interface thread for kick and record and on the socket for kill
// and restart. serviceEnded may be null.
QString dispatchCommand(const QByteArray& bytes, QTcpSocket* client, QTcpServer* server, bool* serviceEnded)
{
    if (serviceEnded)
        *serviceEnded = false;
    // Decoded with its full length: a NUL byte must not end the text early, or
    // "get health" followed by NUL and anything at all would pass as "get health".
    const QString command = QString::fromUtf8(bytes.constData(), bytes.size()).trimmed();
    qDebug().noquote() << QStringLiteral("[CMD] ") + echoText(command);

    // The fixed commands must match to the letter, with single spaces and in lower case; only the
    // numeric settings go through the word splitter and tolerate extra spaces.
    if (command == QLatin1String("set radar.power off"))
        return power(0);
    if (command == QLatin1String("set radar.power standby"))
        return power(2);
    if (command == QLatin1String("set radar.power transmit"))
        return power(3);
    if (command == QLatin1String("set radar.power kick"))
        return kick(true);
    if (command == QLatin1String("set radar.power unkick"))
        return kick(false);
    if (command == QLatin1String("set radar.record on"))
        return record(true);
    if (command == QLatin1String("set radar.record off"))
        return record(false);
    if (command == QLatin1String("set radar kill")) {
        kill(client, server);
        if (serviceEnded)
            *serviceEnded = true;
        return QStringLiteral("OK radar.kill");
    }
    if (command == QLatin1String("set radar restart")) {
        restart(client, server);
        if (serviceEnded)
            *serviceEnded = true;
        return QStringLiteral("{\"status\":\"RESTARTING\"}");
    }
    if (command == QLatin1String("get health")) {
        bool health = false;
        {
            // Only the flag is copied under the lock; the reply is built after its release.
            QMutexLocker locker(&tRadarStatus::lock());
            health = tRadarStatus::instance().health;
        }
        return healthJson(health, nowEpochSeconds());
    }
    // Two clocks are in use: the timestamp is wall-clock epoch seconds, while the own-ship and AIS
    // calls receive a SteadyClock reading. They must not be swapped.
    if (command == QLatin1String("get radar.state"))
        return tOwnShipSource::WithOwnShip(stateJson(tRadarStatus::snapshot(), nowEpochSeconds()), SteadyClock()());
    if (command == QLatin1String("get radar.ownship"))
        return tOwnShipSource::instance().View(SteadyClock()()).Json();
    if (command == QLatin1String("get radar.ais"))
        return tAisTargets::instance().Json(SteadyClock()());
    if (command == QLatin1String("get radar.alarms"))
        return tAlarmRecord::instance().ToJson(nowEpochSeconds());

    // A power or record command with an unknown last word also gets this far, but its name is not
    // in the settings table, so it falls through to ERR cmd.
    if (const auto setting = parseSettingCommand(command))
        return runSetting(*setting);
    return QStringLiteral("ERR cmd");
}

} // namespace CommandPort
