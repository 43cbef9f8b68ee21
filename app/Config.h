// Paths of the station's data and the readers of its configuration file.
// Nothing here caches: every getter re-reads the file, so edits to the scan-time
// keys take effect from the next scan without a restart.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The working directory's drive designator ("C:") when it has one, otherwise
// the whole working directory. Pure, so the rule can be checked for any path.
QString dataRootFor(const QString& workingDirectory);
QString dataRoot();

// data root + "/data/radar/data/" (ends in "/").
QString dataDirectory();
// data root + "/data/radar/" + date as yyyy-MM-dd.
QString captureDirectory(const QDate& day);
QString configFilePath();
// data root + "/data/radar/recordings/" (ends in "/"): the radar recordings.
QString recordingsDirectory();
// The ending of every recording's file name there.
QString recordingSuffix();

void ensureDataDirectories();
// Creates today's capture directory, the data directory and, when missing, the
// default configuration file (written whole, once, even when threads race).
void ensureConfigFile();

class QFile;

// Opens the configuration file read-only in text mode, but only when it is a
// regular file: opening a FIFO or a device could wait for ever. Anything else
// is refused and logged (once for each path), so the defaults apply.
bool openConfigFile(QFile& file);

// The value of the first "key=" line, trimmed; empty when the file cannot be
// opened or has no such line.
QString readConfigValue(const QString& path, const QString& key);
// The same, telling a key that is absent (nullopt) from one set empty.
std::optional<QString> readConfigEntry(const QString& path, const QString& key);
// readConfigEntry on the configuration file (written with defaults when missing).
std::optional<QString> configEntry(const char* key);

// Parses a positive base-10 integer; the fallback for anything else.
int positiveIntOr(const QString& text, int fallback);

constexpr int kDefaultCommandPort = 50401;
constexpr int kDefaultReducedFileSize = 512;
// The reduced capture is never larger than the full-size one.
constexpr int kMaxReducedFileSize = 2048;
extern const char* const kDefaultFileFormat;
extern const char* const kDefaultTitle;

int configCommandPort();
QString configFileFormat();
int configReducedFileSize();
QString configTitle();

// The web view: its port (0, the default, keeps it off) and the address it
// listens on (127.0.0.1 by default: this machine only).
constexpr int kDefaultWebPort = 0;
extern const char* const kDefaultWebBind;
int configWebPort();
// Whether an AIS target and a radar track close enough in place, course and
// speed are shown as one target (`ais_association`, on unless 0, off, false or no).
bool configAisAssociation();
QString configWebBind();

// The share of an antenna revolution's spokes (percent, 1..99) that may be
// missing before the video is called degraded; 10 by default.
constexpr int kDefaultVideoDegradedPercent = 10;
int configVideoDegradedPercent();
// Whether the station starts in its console view ("1", "true", "yes").
bool configStartInConsole();
// Who may use the command port: addresses and CIDR ranges ("10.0.0.0/8",
// "192.168.1.20", "::1"), separated by commas or blanks. Empty, the default,
// allows every peer.
QStringList configCommandAllow();
