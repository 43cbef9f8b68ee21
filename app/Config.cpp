/*
 * Builds the station's paths from the working directory and reads single keys from its
 * configuration file. A typed getter goes through configValue, which first makes sure the
 * directories and the file exist, then scans the file from the top for the key. The text found is
 * parsed, and an absent, empty or unusable value gives way to a default. State kept between calls
 * is limited to the creation lock, the complaints already logged and a compiled separator pattern.
 */
#include "app/Config.h"

#include <QRegularExpression>

#include "app/LogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTextStream>

const char* const kDefaultFileFormat = "rdr,yyyymmdd,hhmmss,rpm,range_m,gain,ftc,sea,rain,scan_no,img_size_px,.png";
const char* const kDefaultTitle = "Brevant";

QString dataRootFor(const QString& workingDirectory)
{
    // "C:/station/bin" gives "C:", so the data lies in "C:/data/radar/data/"; "/opt/station" has
    // no drive and gives "/opt/station/data/radar/data/".
    if (workingDirectory.size() >= 2 && workingDirectory.at(1) == QLatin1Char(':'))
        return workingDirectory.left(2);
    return workingDirectory;
}

QString dataRoot()
{
    return dataRootFor(QDir::currentPath());
}

QString dataDirectory()
{
    return dataRoot() + QStringLiteral("/data/radar/data/");
}

QString recordingsDirectory()
{
    return dataRoot() + QStringLiteral("/data/radar/recordings/");
}

QString recordingSuffix()
{
    return QStringLiteral(".rrec");
}

QString captureDirectory(const QDate& day)
{
    return dataRoot() + QStringLiteral("/data/radar/") + day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString configFilePath()
{
    return dataRoot() + QStringLiteral("/data/radar/data/") + QStringLiteral("config.txt");
}

void ensureDataDirectories()
{
    QDir().mkpath(dataDirectory());
}

namespace {

// Serialises creation of the default file: without it two threads that both
// see the file missing would both write it.
QMutex& configCreationMutex()
{
    static QMutex mutex;
    return mutex;
}

void writeDefaultConfig(const QString& path)
{
    // QSaveFile writes to a temporary file and renames it into place, so a
    // reader in another thread never sees half a file.
    QSaveFile file(path);
    // On failure no file appears; the readers then find nothing and their callers use the built-in
    // defaults.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << "[General]\n\n";
    out << "radar_command_port=" << kDefaultCommandPort << "\n\n";
    out << "tolvik_radar=nnnnnn\n\n";
    out << "tolvik_file_format=" << kDefaultFileFormat << "\n\n";
    out << "tolvik_reduced_filesize=" << kDefaultReducedFileSize << "\n\n";
    out << "tolvik_title=" << kDefaultTitle << "\n\n";
    // The stream holds text back in its own buffer. It must reach the file before commit() renames
    // it into place, or the configuration would lack it.
    out.flush();
    file.commit();
}

} // namespace

void ensureConfigFile()
{
    // Done on each call, before the early return below, so the first read after midnight creates
    // the new day's directory.
    QDir().mkpath(captureDirectory(QDate::currentDate()));
    ensureDataDirectories();
    const QString path = configFilePath();
    if (QFileInfo::exists(path))
        return;
    QMutexLocker locker(&configCreationMutex());
    // Looked at again under the lock: a thread that waited here finds the file the other one
    // wrote. The check above spares the lock once the file exists.
    if (!QFileInfo::exists(path))
        writeDefaultConfig(path);
}

namespace {

// The config is read again for every scan: a complaint about it is logged
// when it first appears, not once a scan.
class tToldOnce
{
public:
    // True when `what` differs from what was told last.
    bool IsNew(const QString& what)
    {
        QMutexLocker locker(&m_lock);
        // Only the last text is kept, so a complaint that returns after a different one is told
        // again.
        if (what == m_told)
            return false;
        m_told = what;
        return true;
    }

private:
    QMutex m_lock;
    QString m_told;
};

} // namespace

bool openConfigFile(QFile& file)
{
    const QFileInfo info(file.fileName());
    // A missing file passes this test and simply fails to open below, without a complaint here.
    if (info.exists() && !info.isFile()) {
        static tToldOnce told;
        if (told.IsNew(file.fileName()))
            logLine(QStringLiteral("[APP]    config is not a regular file, using the defaults: ") + file.fileName(),
                    true);
        return false;
    }
    return file.open(QIODevice::ReadOnly | QIODevice::Text);
}

std::optional<QString> readConfigEntry(const QString& path, const QString& key)
{
    QFile file(path);
    if (!openConfigFile(file))
        return std::nullopt;
    QTextStream in(&file);
    // The "=" belongs to the prefix, so a key never matches a longer one that begins the same way.
    // It must follow the key directly: "key = 5" is not found.
    const QString prefix = key + QLatin1Char('=');
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // Section headings are skipped, not tracked: a key counts wherever it stands in the file.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            continue;
        // The first match ends the search, unlike in readAutoConnectSettings, where the last line
        // wins.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return std::nullopt;
}

QString readConfigValue(const QString& path, const QString& key)
{
    return readConfigEntry(path, key).value_or(QString());
}

int positiveIntOr(const QString& text, int fallback)
{
    bool ok = false;
    // The whole text must be a number that fits an int: "512px" and "3000000000" both clear ok and
    // give the fallback, as do "0" and "-5".
    const int value = text.toInt(&ok, 10);
    return (ok && value > 0) ? value : fallback;
}

namespace {
QString configValue(const char* key)
{
    ensureConfigFile();
    return readConfigValue(configFilePath(), QLatin1String(key));
}
} // namespace

std::optional<QString> configEntry(const char* key)
{
    ensureConfigFile();
    return readConfigEntry(configFilePath(), QLatin1String(key));
}

int configCommandPort()
{
    return positiveIntOr(configValue("radar_command_port"), kDefaultCommandPort);
}

int configVideoDegradedPercent()
{
    const int percent = positiveIntOr(configValue("radar_video_degraded_percent"), kDefaultVideoDegradedPercent);
    // Out of range means the default, not the nearest bound: 150 gives 10, not 99.
    return percent >= 1 && percent <= 99 ? percent : kDefaultVideoDegradedPercent;
}

bool configStartInConsole()
{
    const QString value = configValue("radar_start_console").trimmed().toLower();
    // Any other text, and a missing key, means no.
    return value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes");
}

int configReducedFileSize()
{
    const int size = positiveIntOr(configValue("tolvik_reduced_filesize"), kDefaultReducedFileSize);
    if (size <= kMaxReducedFileSize)
        return size;
    // A reduced image larger than the full-size one would only cost memory
    // (up to the whole address space).
    static tToldOnce told;
    // Keyed on the size: 4096 is reported once however many scans read it, and changing it to 3000
    // is reported anew.
    if (told.IsNew(QString::number(size)))
        logLine(QStringLiteral("[CAP]    tolvik_reduced_filesize=%1 is larger than the full-size image; "
                               "reduced captures are %2 pixels").arg(size).arg(kMaxReducedFileSize));
    return kMaxReducedFileSize;
}

QString configTitle()
{
    const QString value = configValue("tolvik_title");
    return value.isEmpty() ? QString::fromLatin1(kDefaultTitle) : value;
}

QString configFileFormat()
{
    QString value = configValue("tolvik_file_format");
    if (value.isEmpty())
        value = QString::fromLatin1(kDefaultFileFormat);
    // One pair of enclosing quotes is taken off. The length test spares a lone quote, which is
    // both the first and the last character.
    if (value.size() > 1 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

const char* const kDefaultWebBind = "127.0.0.1";

bool configAisAssociation()
{
    const QString value = configValue("ais_association").trimmed().toLower();
    // Tested by exclusion, so a missing key or an unknown word leaves the association on.
    return !(value == QLatin1String("0") || value == QLatin1String("off") || value == QLatin1String("false") ||
             value == QLatin1String("no"));
}

int configWebPort()
{
    return positiveIntOr(configValue("radar_web_port"), kDefaultWebPort);
}

QString configWebBind()
{
    const QString value = configValue("radar_web_bind");
    return value.isEmpty() ? QString::fromLatin1(kDefaultWebBind) : value;
}

QStringList configCommandAllow()
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return configValue("radar_command_allow").split(separators, Qt::SkipEmptyParts);
}
