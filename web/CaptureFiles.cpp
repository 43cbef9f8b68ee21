#include "web/CaptureFiles.h"

#include "app/Config.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <png.h>

#include <algorithm>
#include <csetjmp>

namespace CaptureFiles {

namespace {

const QString kPngPattern = QStringLiteral("*.png");

// The folder every day's capture folder lives in, with symbolic links resolved.
QString capturesRoot()
{
    return QFileInfo(dataRoot() + QStringLiteral("/data/radar")).canonicalFilePath();
}

QJsonObject fileJson(const QDate& day, const QFileInfo& file, const QMap<QString, QString>& text)
{
    QJsonObject textObject;
    for (auto it = text.cbegin(); it != text.cend(); ++it)
        textObject.insert(it.key(), it.value());
    return QJsonObject{
        {QStringLiteral("name"), file.fileName()},
        {QStringLiteral("url"), url(day, file.fileName())},
        {QStringLiteral("bytes"), double(file.size())},
        {QStringLiteral("text"), textObject},
    };
}

// What libpng reads of a PNG file before its pixels: the width and every text
// chunk. Qt's reader cannot be used here: it folds keywords that hold a space
// ("Creation Time") into one "Description" text.
struct PngHead
{
    int width = 0;
    QMap<QString, QString> text;
};

void readFromQFile(png_structp png, png_bytep data, size_t length)
{
    auto* file = static_cast<QFile*>(png_get_io_ptr(png));
    if (file->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "short file");
}

void quiet(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

bool readHead(QFile& file, int* width, png_textp* text, int* count, png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &file, &readFromQFile);
    png_read_info(png, info);
    *width = int(png_get_image_width(png, info));
    *count = 0;
    png_get_text(png, info, text, count);
    return true;
}

PngHead pngHead(const QString& path)
{
    PngHead head;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return head;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &quiet, &ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_textp text = nullptr;
    int count = 0;
    if (info && readHead(file, &head.width, &text, &count, png, info)) {
        for (int i = 0; i < count; ++i) {
            // tEXt is Latin-1, iTXt UTF-8.
            const bool utf8 = text[i].compression == PNG_ITXT_COMPRESSION_NONE || text[i].compression == PNG_ITXT_COMPRESSION_zTXt;
            const QString value = utf8 ? QString::fromUtf8(text[i].text, int(text[i].itxt_length))
                                       : QString::fromLatin1(text[i].text, int(text[i].text_length));
            head.text.insert(QString::fromLatin1(text[i].key), value);
        }
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    return head;
}

// The heads already read, by path, with the size and time of the file they
// were read from: a day's list is asked for again and again while it grows,
// and a stored capture never changes, so each file's head is read once.
// Bounded: forgotten all at once past kHeadsKept files.
constexpr int kHeadsKept = 20000;

struct tKnownHead
{
    qint64 size = -1;
    qint64 modified_ms = 0;
    PngHead head;
};

PngHead cachedPngHead(const QString& path, qint64 size, qint64 modified)
{
    static QMutex mutex;
    static QHash<QString, tKnownHead> known;
    {
        const QMutexLocker lock(&mutex);
        const auto it = known.constFind(path);
        if (it != known.cend() && it->size == size && it->modified_ms == modified)
            return it->head;
    }
    const PngHead head = pngHead(path);
    const QMutexLocker lock(&mutex);
    if (known.size() >= kHeadsKept)
        known.clear();
    known.insert(path, tKnownHead{size, modified, head});
    return head;
}

} // namespace

QDate parseDay(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!shape.match(text).hasMatch())
        return QDate();
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QString url(const QDate& day, const QString& name)
{
    return QStringLiteral("/captures/") + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(name));
}

namespace {

// A file the capture writer made: a regular file (after any symbolic link)
// with no second name. A hard link placed in a capture folder shares its
// bytes with a file elsewhere, and the folder check cannot see that.
bool writtenHere(const QFileInfo& file)
{
    if (!file.isFile())
        return false;
#ifdef Q_OS_UNIX
    struct stat status;
    if (::stat(QFile::encodeName(file.filePath()).constData(), &status) != 0)
        return false;
    return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid();
#else
    return true;
#endif
}

enum class eEntry
{
    Written, // a file the capture writer made
    Link,    // a symbolic link: its target decides
    Refused,
};

// One look at a name in a sound capture folder, by the cheapest means the
// system has: on POSIX systems one lstat for what writtenHere asks, which
// also gives the time the file was last written (in ms; a local time from
// QFileInfo costs a time-zone lookup a file).
eEntry examine(const QString& path, qint64* modified_ms)
{
#ifdef Q_OS_UNIX
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return eEntry::Refused;
    if (S_ISLNK(status.st_mode))
        return eEntry::Link;
    *modified_ms = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid() ? eEntry::Written
                                                                                            : eEntry::Refused;
#else
    const QFileInfo file(path);
    *modified_ms = file.lastModified().toMSecsSinceEpoch();
    return file.isSymLink() ? eEntry::Link : (writtenHere(file) ? eEntry::Written : eEntry::Refused);
#endif
}

// resolve() with the folder's listing and the captures root looked up once.
QString resolveListed(const QDate& day, const QString& name, const QSet<QString>& listed, const QString& root)
{
    if (!day.isValid() || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        return QString();
    // Only a name the folder lists is ever joined to it.
    if (!listed.contains(name))
        return QString();
    const QFileInfo file(QDir(captureDirectory(day)).filePath(name));
    const QString real = file.canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
        return QString();
    // Inside the root, the file must still be in a day's folder, not elsewhere
    // under data/radar (the configuration and the log live there).
    const QFileInfo realFile(real);
    if (realFile.absolutePath() == root || QFileInfo(realFile.absolutePath()).absolutePath() != root ||
        !parseDay(QFileInfo(realFile.absolutePath()).fileName()).isValid())
        return QString();
    if (!writtenHere(realFile))
        return QString();
    return real;
}

QSet<QString> listing(const QDir& folder)
{
    const QStringList names = folder.entryList(QStringList{kPngPattern}, QDir::Files);
    return QSet<QString>(names.cbegin(), names.cend());
}

} // namespace

QString resolve(const QDate& day, const QString& name)
{
    if (!day.isValid())
        return QString();
    return resolveListed(day, name, listing(QDir(captureDirectory(day))), capturesRoot());
}

QByteArray dayJson(const QDate& day)
{
    struct Pair
    {
        QString time;
        QString scan;
        QVector<QPair<int, QJsonObject>> files; // width in pixels, file
    };
    QMap<QString, Pair> pairs; // by creation time and scan number
    const QDir folder(captureDirectory(day));
    // The folder is listed once per request, however many files it holds.
    const QFileInfoList files = folder.entryInfoList(QStringList{kPngPattern}, QDir::Files, QDir::Name);
    QSet<QString> listed;
    for (const QFileInfo& file : files)
        listed.insert(file.fileName());
    const QString root = capturesRoot();
    // The folder's own checks once: inside the captures root, a day's folder
    // there. A file in it that is no symbolic link then needs no path of its
    // own resolved (a dozen system calls a file, most of a listing's time).
    const QString folderReal = folder.canonicalPath();
    const bool folderSound = !root.isEmpty() && !folderReal.isEmpty() &&
                             QFileInfo(folderReal).absolutePath() == root &&
                             parseDay(QFileInfo(folderReal).fileName()).isValid();
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        const bool plain = folderSound && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
        qint64 modified = 0;
        const eEntry entry = plain ? examine(folderReal + QLatin1Char('/') + name, &modified) : eEntry::Link;
        if (entry == eEntry::Refused ||
            (entry == eEntry::Link && resolveListed(day, name, listed, root).isEmpty()))
            continue;
        if (entry == eEntry::Link)
            modified = file.lastModified().toMSecsSinceEpoch();
        const PngHead head = cachedPngHead(file.filePath(), file.size(), modified);
        const QMap<QString, QString>& text = head.text;
        const QString time = text.value(QStringLiteral("Creation Time"));
        const QString scan = text.value(QStringLiteral("scan_no"));
        Pair& pair = pairs[time + QLatin1Char('#') + scan];
        pair.time = time;
        pair.scan = scan;
        pair.files.append({head.width, fileJson(day, file, text)});
    }
    QVector<Pair> ordered;
    for (const Pair& pair : qAsConst(pairs))
        ordered.append(pair);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Pair& a, const Pair& b) { return a.time > b.time; });
    QJsonArray captures;
    for (Pair& pair : ordered) {
        // The larger picture is the full-size one; when both sizes give one
        // name, the one file is both.
        std::sort(pair.files.begin(), pair.files.end(),
                  [](const QPair<int, QJsonObject>& a, const QPair<int, QJsonObject>& b) { return a.first > b.first; });
        QJsonObject object{{QStringLiteral("time"), pair.time}, {QStringLiteral("scan_no"), pair.scan}};
        object.insert(QStringLiteral("full"), pair.files.constFirst().second);
        object.insert(QStringLiteral("reduced"), pair.files.constLast().second);
        captures.append(object);
    }
    const QJsonObject document{{QStringLiteral("date"), day.toString(QStringLiteral("yyyy-MM-dd"))},
                               {QStringLiteral("captures"), captures}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

} // namespace CaptureFiles
