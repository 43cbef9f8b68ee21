// The station as systemd runs it: a datagram socket of the test's own stands in
// for systemd's notify socket, and every message is read with the PID of the
// process that sent it, as systemd reads it.
#include "TestDataRoot.h"
#include "StationProcess.h"

#include <QProcess>
#include <QSocketNotifier>
#include <QtTest>

#include <algorithm>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <signal.h>
#include <unistd.h>

namespace {

struct NotifyMessage
{
    qint64 pid;
    QString text;
    qint64 receivedMs;
};

class NotifySocket
{
public:
    explicit NotifySocket(const QString& path) : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int on = 1;
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::setsockopt(m_fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0;
        m_clock.start();
        m_notifier.reset(new QSocketNotifier(m_fd, QSocketNotifier::Read));
        QObject::connect(m_notifier.data(), &QSocketNotifier::activated, [this] { readAll(); });
    }
    ~NotifySocket()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_ok; }
    const QVector<NotifyMessage>& messages() const { return m_messages; }

    // The first message after `from` that holds `assignment` as one of its lines.
    int find(const QString& assignment, int from = 0, qint64 pid = -1) const
    {
        for (int i = from; i < m_messages.size(); ++i)
            if ((pid < 0 || m_messages[i].pid == pid) && m_messages[i].text.split('\n').contains(assignment))
                return i;
        return -1;
    }
    int findPrefix(const QString& prefix, int from = 0) const
    {
        for (int i = from; i < m_messages.size(); ++i)
            for (const QString& line : m_messages[i].text.split('\n'))
                if (line.startsWith(prefix))
                    return i;
        return -1;
    }

private:
    void readAll()
    {
        for (;;) {
            char buffer[4096];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            iovec io{buffer, sizeof buffer};
            msghdr header{};
            header.msg_iov = &io;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(m_fd, &header, 0);
            if (n < 0)
                return;
            qint64 pid = -1;
            for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                    ucred credentials;
                    memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
                    pid = credentials.pid;
                }
            m_messages.push_back({pid, QString::fromUtf8(buffer, int(n)), m_clock.elapsed()});
        }
    }

    QString m_path;
    int m_fd = -1;
    bool m_ok = false;
    QElapsedTimer m_clock;
    QScopedPointer<QSocketNotifier> m_notifier;
    QVector<NotifyMessage> m_messages;
};

// Starts the station as systemd does: NOTIFY_SOCKET set, and with a watchdog
// WATCHDOG_USEC and WATCHDOG_PID naming the station's own PID (a shell that
// execs keeps its PID, so it can name it before the station starts).
void startNotifiedStation(QProcess& process, const QString& directory, const QString& socketPath, qint64 watchdogUs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("NOTIFY_SOCKET", socketPath);
    env.insert("WATCHDOG_USEC", QString::number(watchdogUs));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("WATCHDOG_PID=$$; export WATCHDOG_PID; exec \"$0\""),
                   QStringLiteral(RADARSTATION_EXE)});
}

// Kills, when it goes, every process (but this one) working in `directory`.
struct DirectoryReaper
{
    QString directory;
    ~DirectoryReaper()
    {
        const QString canonical = QFileInfo(directory).canonicalFilePath();
        const QString self = QString::number(QCoreApplication::applicationPid());
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
        for (const QString& pid : pids)
            if (pid != self && QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/cwd")).canonicalFilePath() == canonical)
                ::kill(pid_t(pid.toLongLong()), SIGKILL);
    }
};

QString command(QTcpSocket& socket, const QByteArray& text)
{
    socket.write(text + "\r\n");
    return readReplyLine(socket);
}

// Running, not a zombie: a detached process is reaped by whoever adopts it,
// which on some machines takes its time.
bool processExists(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    return end > 0 && text.size() > end + 2 && text.at(end + 2) != 'Z';
}

} // namespace

class tst_SystemdNotify : public QObject
{
    Q_OBJECT
private slots:
    void readyStatusWatchdogAndStopping();
    void restartHandsTheServiceToTheSuccessor();
};

void tst_SystemdNotify::readyStatusWatchdogAndStopping()
{
    TestDataRoot root;
    const quint16 port = freeTcpPort();
    root.writeConfig("radar_command_port=" + QByteArray::number(port) + "\ntolvik_radar=SIMR-0001\n");
    NotifySocket notify(root.path() + "/notify");
    QVERIFY(notify.ok());

    // systemd asks for a ping within 2 s; the station pings every second.
    const qint64 watchdogMs = 2000;
    QProcess station;
    startNotifiedStation(station, root.path(), root.path() + "/notify", watchdogMs * 1000);
    QVERIFY(station.waitForStarted(5000));
    const qint64 pid = station.processId();

    QTRY_VERIFY2_WITH_TIMEOUT(notify.find("READY=1") >= 0, "READY=1", kStationStartLimitMs);
    const int ready = notify.find("READY=1");
    QCOMPARE(notify.messages()[ready].pid, pid);
    // Ready means serving: the port takes a client at the first attempt.
    QTcpSocket socket;
    QVERIFY(connectTo(socket, port));
    QCOMPARE(readReplyLine(socket), QStringLiteral("[Radar cpp Server:]"));
    QCOMPARE(notify.findPrefix("STATUS="), ready);

    // The status follows the radar once it is connected.
    QTRY_VERIFY2_WITH_TIMEOUT(notify.findPrefix("STATUS=radar SIMR-0001 ") >= 0,
                              "a status line naming the connected radar", kStationStartLimitMs);

    // Six pings after the first: their gaps are about half the interval asked.
    const int first = notify.find("WATCHDOG=1");
    QTRY_VERIFY2_WITH_TIMEOUT(first >= 0, "a first watchdog ping", 30000);
    QTRY_VERIFY_WITH_TIMEOUT(
        std::count_if(notify.messages().begin() + first, notify.messages().end(),
                      [](const NotifyMessage& m) { return m.text == "WATCHDOG=1"; }) >= 7,
        60000);
    QVector<qint64> times;
    for (const NotifyMessage& m : notify.messages())
        if (m.text == "WATCHDOG=1") {
            QCOMPARE(m.pid, pid);
            times.push_back(m.receivedMs);
        }
    QVector<qint64> gaps;
    for (int i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const qint64 median = gaps[gaps.size() / 2];
    // A timer may fire a little early (coarse timers by up to 5 %), never half
    // an interval early; pinging at the full interval would put the median at
    // or above it, where one late ping makes systemd restart the station.
    QVERIFY2(gaps.first() >= watchdogMs / 2 * 9 / 10, qPrintable(QString::number(gaps.first())));
    QVERIFY2(median < watchdogMs * 8 / 10, qPrintable(QString::number(median)));

    const int before = notify.messages().size();
    QCOMPARE(command(socket, "set radar kill"), QStringLiteral("OK radar.kill"));
    QVERIFY(waitForStationExit(station));
    QTRY_VERIFY_WITH_TIMEOUT(notify.find("STOPPING=1", before, pid) >= 0, 30000);
    QCOMPARE(notify.find("READY=1", ready + 1), -1);
}

void tst_SystemdNotify::restartHandsTheServiceToTheSuccessor()
{
    TestDataRoot root;
    // The successor is detached from us and holds our output and whatever
    // else we let it inherit: whatever fails below, it must not outlive us.
    const DirectoryReaper reaper{root.path()};
    const quint16 port = freeTcpPort();
    root.writeConfig("radar_command_port=" + QByteArray::number(port) + "\n");
    NotifySocket notify(root.path() + "/notify");
    QVERIFY(notify.ok());

    QProcess station;
    startNotifiedStation(station, root.path(), root.path() + "/notify", 2000 * 1000);
    QVERIFY(station.waitForStarted(5000));
    const qint64 pid = station.processId();
    QTRY_VERIFY2_WITH_TIMEOUT(notify.find("READY=1") >= 0, "READY=1", kStationStartLimitMs);

    QTcpSocket socket;
    QVERIFY(connectTo(socket, port));
    QCOMPARE(readReplyLine(socket), QStringLiteral("[Radar cpp Server:]"));
    QCOMPARE(command(socket, "set radar restart"), QStringLiteral("{\"status\":\"RESTARTING\"}"));
    QVERIFY(waitForStationExit(station));

    // The old process names its successor the service's main process before
    // it goes, and the successor is ready and feeds the watchdog itself.
    QTRY_VERIFY2_WITH_TIMEOUT(notify.findPrefix("MAINPID=") >= 0, "MAINPID= naming the successor", 30000);
    const int handOver = notify.findPrefix("MAINPID=");
    QCOMPARE(notify.messages()[handOver].pid, pid);
    const qint64 successor = notify.messages()[handOver].text.section('=', 1).toLongLong();
    QVERIFY(successor > 0 && successor != pid);
    QTRY_VERIFY2_WITH_TIMEOUT(notify.find("READY=1", handOver, successor) >= 0, "READY=1 from the successor",
                              kStationStartLimitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(notify.find("WATCHDOG=1", handOver, successor) >= 0,
                              "a watchdog ping from the successor", 30000);

    QTcpSocket again;
    QVERIFY(connectWhenListening(again, port));
    QCOMPARE(readReplyLine(again), QStringLiteral("[Radar cpp Server:]"));
    const int before = notify.messages().size();
    QCOMPARE(command(again, "set radar kill"), QStringLiteral("OK radar.kill"));
    QTRY_VERIFY2_WITH_TIMEOUT(!processExists(successor), "the successor to exit", kStationExitLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(notify.find("STOPPING=1", before, successor) >= 0, 30000);
}

QTEST_GUILESS_MAIN(tst_SystemdNotify)
#include "tst_systemdnotify.moc"
