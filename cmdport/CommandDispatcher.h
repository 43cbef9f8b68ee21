// The command port's dispatcher: one received command text in, radar actions
// and one reply line out.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QTcpServer;
class QTcpSocket;
struct tRadarStatus;

namespace CommandPort {

// The ranges (metres) the command port ever sends, ascending.
extern const int kCommandRanges[22];

// Nearest command-port range; a tie goes to the smaller range.
int snapRange(int metres);
// "1nm", "1/4nm", ... for the named ranges, "unknown" for any other number.
QString rangeText(int metres);
// "off", "connect", "standby", "transmit" or "unknown".
QString powerModeText(int power);
// Percent (0..100) to the radar's 0..255 level, rounded: 50 -> 128.
int percentToLevel(int percent);

// Text as the inside of a JSON string: quotes, backslashes and control
// characters escaped, everything else unchanged.
QString jsonEscape(const QString& text);
QString healthJson(bool health, qint64 epochSeconds);
QString stateJson(const tRadarStatus& status, qint64 epochSeconds);

// "set <name> <integer>" with the value already clamped.
struct SettingCommand
{
    enum Kind { Range, Gain, Rain, Sea, Ftc };
    Kind kind;
    int value; // metres after snapping for Range, percent for the others
};
std::optional<SettingCommand> parseSettingCommand(const QString& commandText);

// Wait for a reply to be written, except the final replies of kill and restart.
extern const int kReplyWaitMs;

// Writes one reply line and waits up to `waitMs` for it to go out; nothing when
// the client has already gone.
void writeReply(QTcpSocket* client, const QString& text, int waitMs);

// Longest command text echoed to the console or the log; a longer one is cut
// there and its length said ("… (N characters)").
constexpr int kEchoLimit = 200;
// `command` as it may be echoed: control characters shown as '?', cut at
// kEchoLimit.
QString echoText(const QString& command);
// "address:port" of the client, an IPv4 peer without its IPv6 mapping.
QString peerText(const QTcpSocket* client);

// Handles one command read from `client`. Returns the reply line (without its
// line end). For "set radar kill" and "set radar restart" it answers by itself,
// closes the client and the server, asks the application to quit and sets
// `serviceEnded`.
QString dispatchCommand(const QByteArray& bytes, QTcpSocket* client, QTcpServer* server, bool* serviceEnded);

} // namespace CommandPort
