/*
 * Checks the text side of the command port: parsing a received command, choosing its reply,
 * building the JSON for state and health, and matching a peer address against an allow list.
 * Nearly all cases are table rows that a data method lists and its partner fetches by column name.
 * No socket is opened and no radar is attached, so dispatchCommand is judged only by its reply
 * text and its ended flag. The functions are called directly, and exact strings are compared
 * wherever key order or wording matters to a client.
 */
#include "cmdport/CommandDispatcher.h"
#include "cmdport/MyRadarCommandThread.h"
#include "cmdport/tRadarStatus.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QHostAddress>
#include <QRegularExpression>
#include <QtTest>

using namespace CommandPort;

// Qt Test pairs each slot with the one of the same name plus _data and runs it once per row, so
// renaming one means renaming both. Several slots share their name with the function they test;
// inside the class the plain name finds the slot, hence the CommandPort:: prefix on those calls.
class tst_CommandDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void snapRange_data();
    void snapRange();
    void rangeText_data();
    void rangeText();
    void settingCommands_data();
    void settingCommands();
    void percentToLevel();
    void stateAtStartUp();
    void serialIsEscapedIntoValidJson_data();
    void serialIsEscapedIntoValidJson();
    void fixedCommandsWithoutRadar_data();
    void fixedCommandsWithoutRadar();
    void echoIsCutAndPrintable_data();
    void echoIsCutAndPrintable();
    void allowList_data();
    void allowList();
};

void tst_CommandDispatcher::echoIsCutAndPrintable_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("echo");
    const int limit = CommandPort::kEchoLimit;
    // "set " takes four characters, so limit - 4 more make a text of exactly kEchoLimit, the
    // longest that is echoed unchanged.
    const QString longest = QStringLiteral("set ") + QString(limit - 4, QLatin1Char('x'));
    QTest::newRow("short") << QStringLiteral("set radar.gain 70") << QStringLiteral("set radar.gain 70");
    QTest::newRow("at the limit") << longest << longest;
    // One character too many: the first limit characters stay, and the suffix gives the length of
    // the whole command, not the number cut off.
    QTest::newRow("one over") << longest + QLatin1Char('y')
                              << longest + QStringLiteral("\u2026 (%1 characters)").arg(limit + 1);
    QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('z'))
                                << QString(limit, QLatin1Char('z')) + QStringLiteral("\u2026 (1048576 characters)");
    // ESC, CR and NUL each become one question mark, so the length is kept. The NUL is appended as
    // a QChar because it would end a plain literal.
    QTest::newRow("control characters") << QStringLiteral("get health\x1b[2J\r") + QChar(0) + QStringLiteral("x")
                                        << QStringLiteral("get health?[2J??x");
}

void tst_CommandDispatcher::echoIsCutAndPrintable()
{
    QFETCH(QString, command);
    QFETCH(QString, echo);
    QCOMPARE(CommandPort::echoText(command), echo);
}

void tst_CommandDispatcher::allowList_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("allow");
    QTest::addColumn<bool>("allowed");
    // An empty text splits into an empty list, which admits everyone. That differs from the
    // "nonsense" row, where the list has an entry that matches nobody.
    QTest::newRow("empty allows all") << "192.0.2.7" << "" << true;
    QTest::newRow("the address") << "192.0.2.7" << "192.0.2.7" << true;
    QTest::newRow("another address") << "192.0.2.8" << "192.0.2.7" << false;
    QTest::newRow("in the range") << "10.1.2.3" << "10.0.0.0/8" << true;
    QTest::newRow("just outside /31") << "192.0.2.9" << "192.0.2.6/31" << false;
    QTest::newRow("last of /31") << "192.0.2.7" << "192.0.2.6/31" << true;
    // A dual-stack socket reports an IPv4 peer in this mapped form, and it has to match a plain
    // IPv4 entry.
    QTest::newRow("mapped IPv4 peer") << "::ffff:127.0.0.1" << "127.0.0.1" << true;
    QTest::newRow("IPv6") << "::1" << "::1" << true;
    QTest::newRow("IPv6 range") << "fd00::5" << "fd00::/8" << true;
    QTest::newRow("list, commas and blanks") << "172.16.0.1" << "10.0.0.0/8, 172.16.0.0/12 192.168.0.0/16" << true;
    QTest::newRow("nonsense matches nobody") << "192.0.2.7" << "nonsense" << false;
    QTest::newRow("nonsense beside a match") << "192.0.2.7" << "nonsense,192.0.2.7" << true;
}

void tst_CommandDispatcher::allowList()
{
    QFETCH(QString, peer);
    QFETCH(QString, allow);
    QFETCH(bool, allowed);
    // Splits on runs of commas and white space, so ", " counts as one separator. Skipping empty
    // parts is what turns an empty text into an empty list instead of one blank entry.
    const QStringList list = allow.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    QCOMPARE(MyRadarCommandThread::allowed(QHostAddress(peer), list), allowed);
}

void tst_CommandDispatcher::snapRange_data()
{
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::newRow("1000 -> 926") << 1000 << 926;
    QTest::newRow("below table") << 5 << 29;
    QTest::newRow("far above") << 1000000 << 88896;
    // 34 is 5 away from both 29 and 39, and the smaller range wins.
    QTest::newRow("tie goes down") << 34 << 29;
    // The middle of 2778 and 3704 is 6482 / 2 = 3241, which still goes down; 3242 on the next row
    // is the first to go up.
    QTest::newRow("tie 2778/3704") << 3241 << 2778;
    QTest::newRow("just past the middle") << 3242 << 3704;
    QTest::newRow("exact") << 11112 << 11112;
    QTest::newRow("negative") << -7 << 29;
}

void tst_CommandDispatcher::snapRange()
{
    QFETCH(int, in);
    QTEST(CommandPort::snapRange(in), "out");
}

void tst_CommandDispatcher::rangeText_data()
{
    QTest::addColumn<int>("metres");
    QTest::addColumn<QString>("text");
    QTest::newRow("1nm") << 1852 << "1nm";
    QTest::newRow("1/64") << 29 << "1/64nm";
    QTest::newRow("1.5nm") << 2778 << "1.5nm";
    // rangeText knows ranges beyond 88896, the largest that snapRange returns.
    QTest::newRow("96nm") << 177792 << "96nm";
    QTest::newRow("77 unnamed") << 77 << "unknown";
    // Names need an exact match in metres; nothing is rounded to the nearest known range.
    QTest::newRow("off by one") << 1853 << "unknown";
}

void tst_CommandDispatcher::rangeText()
{
    QFETCH(int, metres);
    QTEST(CommandPort::rangeText(metres), "text");
}

void tst_CommandDispatcher::settingCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::newRow("range snapped") << "set radar.range 1000" << true << int(SettingCommand::Range) << 926;
    QTest::newRow("range clamped low") << "set radar.range 5" << true << int(SettingCommand::Range) << 29;
    QTest::newRow("range clamped high") << "set radar.range 99999999999" << true << int(SettingCommand::Range)
                                        << 88896;
    QTest::newRow("gain clamped") << "set radar.gain 150" << true << int(SettingCommand::Gain) << 100;
    QTest::newRow("gain negative") << "set radar.gain -3" << true << int(SettingCommand::Gain) << 0;
    QTest::newRow("extra spaces") << "set  radar.gain   40" << true << int(SettingCommand::Gain) << 40;
    QTest::newRow("sea") << "set radar.sea 80" << true << int(SettingCommand::Sea) << 80;
    QTest::newRow("rain") << "set radar.rain 10" << true << int(SettingCommand::Rain) << 10;
    QTest::newRow("ftc") << "set radar.ftc 100" << true << int(SettingCommand::Ftc) << 100;
    // The number overflows a 64-bit integer yet is still clamped by its sign, to 100 here and to 0
    // on the next row, rather than refused as unreadable.
    QTest::newRow("gain beyond 64 bits") << "set radar.gain 99999999999999999999" << true << int(SettingCommand::Gain)
                                         << 100;
    QTest::newRow("gain below 64 bits") << "set radar.gain -99999999999999999999" << true << int(SettingCommand::Gain)
                                        << 0;
    QTest::newRow("range beyond 64 bits") << "set radar.range +123456789012345678901234" << true
                                          << int(SettingCommand::Range) << 88896;
    // Rejected rows carry 0 and 0 only because each column needs a value; the test never reads
    // them.
    QTest::newRow("not a number") << "set radar.gain high" << false << 0 << 0;
    // Overflow alone must not lead to clamping: the trailing x makes this no number at all, so it
    // is refused.
    QTest::newRow("digits then junk") << "set radar.gain 99999999999999999999x" << false << 0 << 0;
    QTest::newRow("decimal") << "set radar.gain 4.5" << false << 0 << 0;
    QTest::newRow("four words") << "set radar.gain 4 5" << false << 0 << 0;
    QTest::newRow("capital SET") << "SET radar.gain 4" << false << 0 << 0;
    QTest::newRow("unknown name") << "set radar.tune 4" << false << 0 << 0;
    QTest::newRow("get") << "get radar.gain 4" << false << 0 << 0;
}

void tst_CommandDispatcher::settingCommands()
{
    QFETCH(QString, command);
    QFETCH(bool, accepted);
    const auto parsed = parseSettingCommand(command);
    QCOMPARE(parsed.has_value(), accepted);
    // A refused command yields an empty optional, so kind and value may be read only when the row
    // expects acceptance.
    if (accepted) {
        QTEST(int(parsed->kind), "kind");
        QTEST(parsed->value, "value");
    }
}

void tst_CommandDispatcher::percentToLevel()
{
    QCOMPARE(CommandPort::percentToLevel(0), 0);
    // 50 * 255 / 100 is 127.5 and gives 128, and 1 percent is 2.55 and gives 3, so the result is
    // rounded, not truncated.
    QCOMPARE(CommandPort::percentToLevel(50), 128);
    QCOMPARE(CommandPort::percentToLevel(100), 255);
    QCOMPARE(CommandPort::percentToLevel(1), 3);
}

void tst_CommandDispatcher::stateAtStartUp()
{
    const QString json = stateJson(tRadarStatus::snapshot(), 1714571112);
    // The whole text is compared, so key order, spacing and every start-up value are fixed here.
    // The time is passed in, which keeps the result repeatable.
    QCOMPARE(json, QStringLiteral("{\"health\":\"ERR\",\"timestamp\":1714571112,\"range\":1852,\"range_text\":\"1nm\","
                                  "\"power\":1,\"power_mode\":\"connect\",\"transmit\":0,\"kick\":0,\"rpm\":35,"
                                  "\"gain\":50,\"sea\":0,\"rain\":0,\"ftc\":0,\"serial\":\"\",\"recording\":0,"
                                  "\"playback\":0,\"playback_time\":\"\"}"));
    QCOMPARE(healthJson(true, 12), QStringLiteral("{\"status\":\"OK\",\"timestamp\":12}"));
}

void tst_CommandDispatcher::serialIsEscapedIntoValidJson_data()
{
    QTest::addColumn<QString>("serial");
    QTest::newRow("plain") << "SIMR-0001";
    QTest::newRow("quote") << "AB\"C";
    QTest::newRow("backslash") << "C:\\radar";
    QTest::newRow("control") << QString("x\ny\x01z");
    // Guards against filling the JSON through chained arg() calls, which would take %1 and %2
    // inside the serial for places still to be filled.
    QTest::newRow("placeholder") << "%1%2";
}

void tst_CommandDispatcher::serialIsEscapedIntoValidJson()
{
    QFETCH(QString, serial);
    tRadarStatus status;
    status.serial = serial;
    // 7 has no power mode name, so power_mode must fall back to "unknown".
    status.power = 7;
    const QString json = stateJson(status, 5);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(json));
    QCOMPARE(doc.object().value("serial").toString(), serial);
    QCOMPARE(doc.object().value("power_mode").toString(), QStringLiteral("unknown"));
    // Only the plain serial appears unescaped in the JSON, so the literal ending can be compared
    // for this row alone.
    if (serial == QLatin1String("SIMR-0001"))
        QVERIFY(json.endsWith("\"serial\":\"SIMR-0001\",\"recording\":0,\"playback\":0,\"playback_time\":\"\"}"));
}

void tst_CommandDispatcher::fixedCommandsWithoutRadar_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reply");
    // "ERR no_client" means the command was understood but there is no radar to send it to; "ERR
    // cmd" means the text itself was refused.
    QTest::newRow("power off") << QByteArray("set radar.power off") << "ERR no_client";
    QTest::newRow("transmit") << QByteArray("set radar.power transmit\r\n") << "ERR no_client";
    QTest::newRow("range") << QByteArray("set radar.range 1000") << "ERR no_client";
    QTest::newRow("kick") << QByteArray("set radar.power kick") << "ERR no_scanner_ui";
    // Fixed commands need their exact spacing, unlike setting commands, where runs of spaces are
    // accepted.
    QTest::newRow("two spaces after set") << QByteArray("set  radar.power off") << "ERR cmd";
    QTest::newRow("capital SET") << QByteArray("SET radar.power off") << "ERR cmd";
    QTest::newRow("white space only") << QByteArray(" \r\n") << "ERR cmd";
    QTest::newRow("two commands") << QByteArray("get health\r\nget health\r\n") << "ERR cmd";
    // The whole text received counts, NUL bytes and all.
    QTest::newRow("NUL then a command") << QByteArray("get health\0set radar kill", 25) << "ERR cmd";
    // The explicit length, 17 + 1 + 14 = 32, keeps the bytes after the NUL; without it QByteArray
    // would stop there and the row would test a valid command.
    QTest::newRow("NUL then junk") << QByteArray("set radar.gain 70\0 trailing junk", 32) << "ERR cmd";
    QTest::newRow("trailing NUL") << QByteArray("set radar.power off\0", 20) << "ERR cmd";
    QTest::newRow("gain too large for 64 bits") << QByteArray("set radar.gain 99999999999999999999") << "ERR no_client";
}

void tst_CommandDispatcher::fixedCommandsWithoutRadar()
{
    QFETCH(QByteArray, bytes);
    // Starts as true so that the check below proves dispatchCommand itself writes false.
    bool ended = true;
    QTEST(dispatchCommand(bytes, nullptr, nullptr, &ended), "reply");
    QVERIFY(!ended);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_CommandDispatcher)
#include "tst_commanddispatcher.moc"
