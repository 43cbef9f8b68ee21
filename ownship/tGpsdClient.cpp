/*
 * Keeps a connection to gpsd and passes on what it reports: fixes and headings go into the
 * own-ship source, AIS reports out as a signal. Start reads the settings and calls Connect; once
 * connected the watch command is sent, and ReadLines cuts the stream into lines for TakeLine. A
 * socket error or a silent peer ends in Gone, which drops the socket and starts the retry timer
 * that calls Connect again. The state becomes Connected only when a first line arrives, not when
 * the socket opens. Everything runs on signals of the event loop, without blocking.
 */
#include "ownship/tGpsdClient.h"

#include "app/Config.h"
#include "app/LogFile.h"
#include "ownship/tOwnShipSource.h"

#include <QTcpSocket>

#include <algorithm>

namespace {
const QString kTag = QStringLiteral("[GPSD]   ");
}

tGpsdClient::tGpsdClient(tOwnShipSource& ownShip, tMonotonicClock clock, QObject* parent)
    : QObject(parent), m_ownShip(ownShip), m_clock(std::move(clock))
{
    // Lets the AIS report travel through a queued signal connection, which needs the type
    // registered by name.
    qRegisterMetaType<GpsdJson::tAisReport>("GpsdJson::tAisReport");
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &tGpsdClient::Connect);
    m_greetingTimer.setSingleShot(true);
    // A coarse timer may fire 5 % early: gpsd is given its whole limit.
    m_greetingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_greetingTimer, &QTimer::timeout, this, [this] {
        if (!m_heardThisConnection)
            Gone(QStringLiteral("it accepted the connection but said nothing for %1 s").arg(kGreetingLimitMs / 1000),
                 true);
    });
}

tGpsdClient::~tGpsdClient()
{
    if (m_socket) {
        // Disconnected first, because abort can emit signals that would reach an object already
        // being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QString tGpsdClient::ConfiguredHost()
{
    return configEntry("gpsd_host").value_or(QStringLiteral("127.0.0.1"));
}

quint16 tGpsdClient::ConfiguredPort()
{
    const int port = positiveIntOr(configEntry("gpsd_port").value_or(QString()), kDefaultPort);
    // The cast alone would wrap a port that is too large: 70000 would become 4464.
    return port <= 65535 ? quint16(port) : kDefaultPort;
}

QString tGpsdClient::Endpoint() const
{
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

void tGpsdClient::Start()
{
    m_host = ConfiguredHost();
    m_port = ConfiguredPort();
    // Returning before Connect leaves no socket and no retry timer, so nothing is tried later
    // either.
    if (m_host.isEmpty()) {
        logLine(kTag + QStringLiteral("gpsd_host is empty: own ship and AIS from gpsd are off"));
        return;
    }
    logLine(kTag + QStringLiteral("own ship and AIS from gpsd at %1").arg(Endpoint()));
    Connect();
}

void tGpsdClient::SetState(eState state, const QString& logText)
{
    // A repeated state is neither logged nor announced, so a gpsd that stays away costs one log
    // line, not one for each retry.
    if (state == m_state)
        return;
    m_state = state;
    if (!logText.isEmpty())
        logLine(kTag + logText);
    emit StateChanged(state);
}

void tGpsdClient::Connect()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = new QTcpSocket(this);
    // A flood is read as fast as it can be taken, never buffered without end.
    m_socket->setReadBufferSize(4 * kLongestLine);
    // Both flags belong to one connection; a half-dropped line from the last one must not swallow
    // the first line of this one.
    m_heardThisConnection = false;
    m_discarding = false;
    connect(m_socket, &QTcpSocket::connected, this, &tGpsdClient::Connected);
    connect(m_socket, &QTcpSocket::readyRead, this, &tGpsdClient::ReadLines);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        Gone(m_socket->errorString());
    });
    // Only the first attempt shows Connecting. Retries keep the state of the last failure until a
    // line is heard, so the display does not flicker.
    if (m_state == eState::Off)
        SetState(eState::Connecting, QString());
    m_socket->connectToHost(m_host, m_port);
}

void tGpsdClient::Connected()
{
    m_socket->write(GpsdJson::WatchCommand());
    // An open socket does not prove that gpsd is at the other end; the first complete line must
    // come within this time.
    m_greetingTimer.start(kGreetingLimitMs);
}

void tGpsdClient::Gone(const QString& why, bool silent)
{
    m_greetingTimer.stop();
    if (m_socket) {
        // The signals are cut before abort, so that it cannot lead back into this function.
        // deleteLater is needed because Gone may be running inside a signal of this very socket.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    const eState next = silent ? eState::Silent : eState::Unreachable;
    if (m_state == eState::Connected)
        SetState(next, QStringLiteral("lost gpsd at %1: %2; connecting again by itself").arg(Endpoint(), why));
    else
        SetState(next, QStringLiteral("gpsd at %1 not available: %2; trying again by itself").arg(Endpoint(), why));
    // The wait doubles after each failure up to kLongestRetryMs. Only a line heard in ReadLines
    // resets it, so a peer that accepts and stays silent is also asked less and less often.
    m_retryTimer.start(m_retryMs);
    m_retryMs = std::min(m_retryMs * 2, kLongestRetryMs);
}

void tGpsdClient::ReadLines()
{
    // The pointer is tested on every pass, since Gone sets it to null and the signals emitted in
    // this loop run other code.
    while (m_socket && m_socket->bytesAvailable() > 0) {
        if (!m_socket->canReadLine()) {
            // A line without its end so far: wait for the rest, unless it is
            // already longer than any of gpsd's.
            if (m_socket->bytesAvailable() > kLongestLine) {
                m_socket->read(m_socket->bytesAvailable());
                // A very long line is thrown away in several pieces but reported once.
                if (!m_discarding)
                    Problem(QStringLiteral("a line longer than %1 bytes dropped").arg(kLongestLine));
                m_discarding = true;
            }
            return;
        }
        QByteArray line = m_socket->readLine();
        if (m_discarding) {
            // The end of the line already dropped.
            m_discarding = false;
            continue;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (!m_heardThisConnection) {
            // Any complete line counts, even a blank or broken one; only the tail of a dropped
            // line does not.
            m_heardThisConnection = true;
            m_greetingTimer.stop();
            m_retryMs = kFirstRetryMs;
            SetState(eState::Connected, QStringLiteral("connected to gpsd at %1").arg(Endpoint()));
        }
        // A line can be too long and still arrive whole, as the buffer holds more than one of the
        // longest, so the length is tested again here.
        if (line.size() > kLongestLine)
            Problem(QStringLiteral("a line longer than %1 bytes dropped").arg(kLongestLine));
        else if (!line.trimmed().isEmpty())
            TakeLine(line);
    }
}

void tGpsdClient::TakeLine(const QByteArray& text)
{
    const GpsdJson::tLine line = GpsdJson::Parse(text);
    const qint64 now = m_clock();
    switch (line.kind) {
    case GpsdJson::eKind::Bad:
        // Counts every bad line, while Problem may hold back its log entry.
        ++m_badLines;
        Problem(QStringLiteral("bad line skipped (%1): %2").arg(line.problem, QString::fromUtf8(text.left(120))));
        return;
    case GpsdJson::eKind::Ignored:
        return;
    case GpsdJson::eKind::Fix:
        // A fix with a refused value is still handed on with the values that passed; the refusal
        // is logged after the switch.
        m_ownShip.SensorFix(line.fix, now);
        emit OwnShipUpdated();
        break;
    case GpsdJson::eKind::Attitude:
        // An attitude without a usable heading changes nothing, so no update is announced.
        if (line.attitude.heading_deg) {
            m_ownShip.SensorHeading(*line.attitude.heading_deg, now);
            emit OwnShipUpdated();
        }
        break;
    case GpsdJson::eKind::Ais:
        emit AisReport(line.ais);
        break;
    }
    if (!line.problem.isEmpty())
        Problem(QStringLiteral("value ignored: %1").arg(line.problem));
}

void tGpsdClient::Problem(const QString& what)
{
    const qint64 now = m_clock();
    // A negative time means nothing has been logged yet, which lets the first problem through at
    // once.
    if (m_lastProblemLog_ms >= 0 && now - m_lastProblemLog_ms < kProblemLogIntervalMs) {
        ++m_problemsUnlogged;
        return;
    }
    QString text = what;
    // Held-back problems are only counted, and the count waits for the next one logged: after
    // seven of them it ends with "(and 7 more since the last such line)".
    if (m_problemsUnlogged > 0)
        text += QStringLiteral(" (and %1 more since the last such line)").arg(m_problemsUnlogged);
    m_problemsUnlogged = 0;
    m_lastProblemLog_ms = now;
    logLine(kTag + text);
}
