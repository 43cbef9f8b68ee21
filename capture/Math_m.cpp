#include "capture/Math_m.h"

#include "app/Config.h"
#include "capture/CaptureHealth.h"
#include "capture/ScanWorkspace.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QStringList>

#include <memory>

#include <cmath>
#include <cstring>
#include <vector>

using Vesmar::RadarSDK::Spoke::SpokeWord;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCentre = 1024;
// Half a spoke step (720/4096 degrees) either side for the middle band, a third
// of it for the outer band, so the picture has no gaps between spokes far out.
constexpr float kMiddleOffset_deg = 0.0439453125f;
constexpr float kOuterOffset_deg = 0.05859375f;
constexpr int kMiddleBandStart = 200;
constexpr int kOuterBandStart = 600;
constexpr int kSamplesDrawn = 1024;
constexpr unsigned kNoiseLevel = 4;

struct Direction
{
    float sin;
    float cos;
};

// The five drawing angles of one azimuth, in the order the bands use them.
enum { kMiddleMinus, kMiddlePlus, kCentreLine, kOuterMinus, kOuterPlus, kAnglesPerAzimuth };

Direction directionOf(float degrees)
{
    const double radians = double(degrees) * (kPi / 180.0);
    return {float(std::sin(radians)), float(std::cos(radians))};
}

// Sine and cosine of every angle any 13-bit azimuth is drawn at, computed once:
// the same expressions the drawing would otherwise evaluate for every sample.
const std::vector<Direction>& directionTable()
{
    static const std::vector<Direction> table = [] {
        std::vector<Direction> t(8192 * kAnglesPerAzimuth);
        for (unsigned az = 0; az < 8192; ++az) {
            const float theta = float(az) * 360.0f / 4096.0f;
            Direction* d = &t[az * kAnglesPerAzimuth];
            d[kMiddleMinus] = directionOf(theta - kMiddleOffset_deg);
            d[kMiddlePlus] = directionOf(theta + kMiddleOffset_deg);
            d[kCentreLine] = directionOf(theta);
            d[kOuterMinus] = directionOf(theta - kOuterOffset_deg);
            d[kOuterPlus] = directionOf(theta + kOuterOffset_deg);
        }
        return t;
    }();
    return table;
}

// Round half away from zero. Exact for the products drawn here: a float below
// 1024 plus 0.5 is exact in double, so the truncation is a true floor.
inline int roundAway(float value)
{
    return value >= 0.0f ? int(double(value) + 0.5) : -int(0.5 - double(value));
}

class Plotter
{
public:
    explicit Plotter(QImage& image)
        : m_bits(image.bits()), m_bytesPerLine(image.bytesPerLine())
    {
        // Each level's pixel as the picture's format stores it.
        QImage one(1, 1, image.format());
        for (unsigned v = 0; v < 16; ++v) {
            one.setPixel(0, 0, qRgba(int(0 * v / 15), int(255 * v / 15), int(0 * v / 15), 255));
            std::memcpy(&m_colour[v], one.constBits(), sizeof(quint32));
        }
    }

    inline void plot(const Direction& d, int r, unsigned v)
    {
        const float radius = float(r);
        const int x = kCentre + roundAway(radius * d.sin);
        const int y = kCentre - roundAway(radius * d.cos);
        reinterpret_cast<quint32*>(m_bits + qsizetype(y) * m_bytesPerLine)[x] = m_colour[v];
    }

private:
    uchar* m_bits;
    qsizetype m_bytesPerLine;
    quint32 m_colour[16];
};

// Calls `draw(r, v)` for every sample of byte range [first, last) above noise.
template <typename Draw>
inline void forEachEcho(const uint8_t* samples, int first, int last, Draw draw)
{
    for (int k = first; k < last; ++k) {
        const unsigned byte = samples[k];
        const unsigned low = byte & 0x0Fu;
        const unsigned high = byte >> 4;
        if (low > kNoiseLevel)
            draw(2 * k, low);
        if (high > kNoiseLevel)
            draw(2 * k + 1, high);
    }
}

} // namespace

Math_m::Math_m(QObject* parent) : QObject(parent) {}

QImage Math_m::drawScan(const SpokeGroup& spokes)
{
    QImage image(kImageSize, kImageSize, QImage::Format_ARGB32);
    if (image.isNull() || !drawScanInto(image, spokes))
        return QImage();
    return image;
}

bool Math_m::drawScanInto(QImage& picture, const SpokeGroup& spokes)
{
    if (picture.width() != kImageSize || picture.height() != kImageSize || picture.depth() != 32)
        picture = QImage(kImageSize, kImageSize, ScanWorkspace::kPictureFormat);
    if (picture.isNull())
        return false;
    // Drawn straight into the picture: a sample above noise always sets its
    // pixel and one at or below noise never touches it, so the last write per
    // pixel is the picture's value, as a grid of sample values would give.
    // All zero is transparent in every 32-bit format with alpha.
    std::memset(picture.bits(), 0, size_t(picture.sizeInBytes()));
    Plotter plotter(picture);
    const Direction* table = directionTable().data();

    for (const Spoke_m& entry : spokes) {
        const unsigned az = SpokeWord(entry.spoke, 8) & 0x1FFFu;
        const Direction* d = table + az * kAnglesPerAzimuth;
        const uint8_t* samples = entry.spoke.samples;
        forEachEcho(samples, 0, kMiddleBandStart / 2, [&](int r, unsigned v) {
            plotter.plot(d[kCentreLine], r, v);
        });
        forEachEcho(samples, kMiddleBandStart / 2, kOuterBandStart / 2, [&](int r, unsigned v) {
            plotter.plot(d[kMiddleMinus], r, v);
            plotter.plot(d[kMiddlePlus], r, v);
        });
        forEachEcho(samples, kOuterBandStart / 2, kSamplesDrawn / 2, [&](int r, unsigned v) {
            plotter.plot(d[kOuterMinus], r, v);
            plotter.plot(d[kCentreLine], r, v);
            plotter.plot(d[kOuterPlus], r, v);
        });
    }
    return true;
}

QString Math_m::composeImageMap(int group, const SpokeGroup& spokes, QMap<QString, int>* statuses,
                                const QString& serial)
{
    // The picture and the encoder's buffers of an earlier composition: no
    // fresh pages to fault in, no 16 MiB to clear by allocation.
    ScanWorkspace::Lease workspace = ScanWorkspace::borrow();
    bool drawn = false;
    try {
        drawn = drawScanInto(workspace->picture, spokes);
    } catch (const std::bad_alloc&) {
        drawn = false;
    }
    if (!drawn) {
        CaptureHealth::instance().failed(QStringLiteral("no memory for the scan image"));
        return QString();
    }
    const QMap<QString, int> values = statuses ? *statuses : QMap<QString, int>();
    // The scale of the picture as the radar gave it at the end of the turn.
    const CaptureDescription description{serial, spokes.isEmpty() ? 0u : spokes.constLast().m_PixelCellSize_mm};
    return storeScan(workspace->picture, group, values, QDateTime::currentDateTime(), description, &workspace->png);
}

QVector<PngEncoder::TextChunk> Math_m::captureText(const CaptureDescription& description, const QMap<QString, int>& statuses,
                                                   int scanNo, const QDateTime& now, int imageSize)
{
    // The settings read as the file name reads them.
    auto token = [&](const char* key) {
        const QString name = QLatin1String(key);
        return PngEncoder::TextChunk{name, captureToken(name, now.date(), now.time(), statuses, scanNo, imageSize)};
    };
    QVector<PngEncoder::TextChunk> text{
        {QStringLiteral("radar_serial"), description.serial},
        {QStringLiteral("Creation Time"), now.toUTC().toString(Qt::ISODateWithMs)},
        token("scan_no"),
        token("range_m"),
    };
    // One pixel per sample at full size.
    if (description.cellSize_mm > 0 && imageSize > 0)
        text.append({QStringLiteral("metres_per_pixel"),
                     QString::number(description.cellSize_mm / 1000.0 * kImageSize / imageSize, 'g', 6)});
    for (const char* key : {"rpm", "gain", "sea", "rain", "ftc", "img_size_px"})
        text.append(token(key));
    return text;
}

namespace {

// One capture file on its way to disk: a temporary file beside its final one,
// which a "*.png" listing does not match, renamed into place when committed.
// Dropped uncommitted, it removes the temporary.
using PendingFile = std::unique_ptr<QSaveFile>;

// `what` names the file in messages, which say the same for every scan that
// fails for the same reason.
bool writePending(PendingFile& pending, const QString& directory, const QString& name, const char* what,
                  const QImage& image, const QVector<PngEncoder::TextChunk>& text, PngEncoder::Scratch& png,
                  QString* error)
{
    QString encodeError;
    if (!PngEncoder::encodeInto(png, image, text, &encodeError)) {
        *error = QStringLiteral("cannot encode the %1 image: %2").arg(QLatin1String(what), encodeError);
        return false;
    }
    pending = std::make_unique<QSaveFile>(directory + QLatin1Char('/') + name);
    // Unbuffered, and on after a short write, so that a full disk is reported
    // by the write that finds no room, with its reason.
    bool writing = pending->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 done = 0;
    while (writing && done < png.size()) {
        const qint64 n = pending->write(png.data() + done, png.size() - done);
        writing = n > 0;
        done += qMax<qint64>(n, 0);
    }
    if (done != png.size()) {
        *error = QStringLiteral("cannot write the %1 image in %2: %3")
                     .arg(QLatin1String(what), directory, pending->errorString());
        return false;
    }
    return true;
}

} // namespace

QString Math_m::storeScan(const QImage& image, int scanNo, const QMap<QString, int>& statuses, const QDateTime& now,
                          const CaptureDescription& description, PngEncoder::Scratch* scratch)
{
    std::unique_ptr<PngEncoder::Scratch> own;
    if (!scratch) {
        own = std::make_unique<PngEncoder::Scratch>();
        scratch = own.get();
    }
    const QDate date = now.date();
    const QTime time = now.time();
    const QString format = configFileFormat();
    const int reducedSize = configReducedFileSize();
    const QString fullName = buildCaptureFileName(format, date, time, statuses, scanNo, kImageSize);
    const QString reducedName = buildCaptureFileName(format, date, time, statuses, scanNo, reducedSize);

    const QString directory = captureDirectory(date);
    QString error;
    PendingFile full;
    PendingFile reduced;
    // Both are written before either is renamed. When both carry one name the
    // reduced image is what that name would end up holding, so only it is
    // written.
    bool written = QDir().mkpath(directory);
    if (!written)
        error = QStringLiteral("cannot create the capture directory %1").arg(directory);
    if (written && fullName != reducedName)
        written = writePending(full, directory, fullName, "full-size", image,
                               captureText(description, statuses, scanNo, now, kImageSize), *scratch, &error);
    if (written) {
        const QImage small =
            image.scaled(reducedSize, reducedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (small.isNull()) {
            error = QStringLiteral("no memory for the reduced image");
            written = false;
        } else {
            written = writePending(reduced, directory, reducedName, "reduced", small,
                                   captureText(description, statuses, scanNo, now, reducedSize), *scratch, &error);
        }
    }
    {
        // Renames and trimming of one store happen together, so another
        // store's trim never lists half a pair nor deletes what this one
        // deletes.
        QMutexLocker locker(&captureDirectoryLock());
        // The reduced file goes into place first: whoever sees a full-size
        // name finds its reduced partner complete beside it.
        if (written && !reduced->commit()) {
            error = QStringLiteral("cannot store the reduced image in %1: %2").arg(directory, reduced->errorString());
            written = false;
        }
        if (written && full && !full->commit()) {
            error = QStringLiteral("cannot store the full-size image in %1: %2").arg(directory, full->errorString());
            QFile::remove(directory + QLatin1Char('/') + reducedName);
            written = false;
        }
        if (written)
            trimDirectoryLocked(directory, format, reducedSize);
    }
    if (!written) {
        CaptureHealth::instance().failed(error);
        return QString();
    }
    CaptureHealth::instance().stored();
    return directory + QLatin1Char('/') + fullName;
}

QMutex& Math_m::captureDirectoryLock()
{
    static QMutex mutex;
    return mutex;
}

namespace {

// The name parts of `format` in order: the tokens that contribute text.
QStringList namedTokens(const QString& format)
{
    static const QStringList known{"rdr", "yyyymmdd", "hhmmss", "rpm", "range_m", "gain",
                                   "ftc", "sea", "rain", "scan_no", "img_size_px"};
    QStringList tokens;
    for (const QString& piece : format.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString token = piece.trimmed();
        if (known.contains(token))
            tokens.append(token);
    }
    return tokens;
}

QString pairKeyOf(const QString& name, int partCount, int sizeAt, const QString& fullSize, const QString& reducedSize)
{
    if (sizeAt < 0)
        return name;
    const int stemLength = name.endsWith(QLatin1String(".png")) ? name.size() - 4 : name.size();
    // Where the image-size part begins and ends; one pass, no copies (the
    // trim runs this on every file of the day).
    int part = 0;
    int begin = 0;
    int end = -1;
    for (int i = 0; i <= stemLength; ++i) {
        if (i < stemLength && name.at(i) != QLatin1Char('-'))
            continue;
        if (part == sizeAt)
            end = i;
        ++part;
        if (part == sizeAt)
            begin = i + 1;
    }
    if (part != partCount || end < 0)
        return name;
    const QStringRef size = name.midRef(begin, end - begin);
    if (size != fullSize && size != reducedSize)
        return name;
    // Without the part and one of the dashes beside it.
    if (begin > 0)
        return name.left(begin - 1) + name.midRef(end, stemLength - end);
    return name.mid(qMin(end + 1, stemLength), stemLength - qMin(end + 1, stemLength));
}

} // namespace

QString Math_m::pairKey(const QString& name, const QString& format, int reducedSize)
{
    // The parts of a name are the texts of the known tokens, in order; the
    // two files of a scan differ only in the image-size part.
    const QStringList tokens = namedTokens(format);
    return pairKeyOf(name, tokens.size(), tokens.indexOf(QStringLiteral("img_size_px")), QString::number(kImageSize),
                     QString::number(reducedSize));
}

void Math_m::trimCaptureDirectory(const QString& directory)
{
    QMutexLocker locker(&captureDirectoryLock());
    trimDirectoryLocked(directory, configFileFormat(), configReducedFileSize());
}

void Math_m::trimDirectoryLocked(const QString& directory, const QString& format, int reducedSize)
{
    QDir dir(directory);
    const QStringList entries = dir.entryList(QStringList{QStringLiteral("*.png")}, QDir::NoFilter, QDir::Name);
    int count = entries.size();
    if (count <= kRetainedFiles)
        return;
    // Scans in the order of their first file by name; a scan's files go
    // together, so no scan is left with only one of them.
    QStringList order;
    QHash<QString, QStringList> files;
    const QStringList tokens = namedTokens(format);
    const int sizeAt = tokens.indexOf(QStringLiteral("img_size_px"));
    const QString fullText = QString::number(kImageSize);
    const QString reducedText = QString::number(reducedSize);
    for (const QString& entry : entries) {
        const QString key = pairKeyOf(entry, tokens.size(), sizeAt, fullText, reducedText);
        QStringList& group = files[key];
        if (group.isEmpty())
            order.append(key);
        group.append(entry);
    }
    for (const QString& key : order) {
        if (count <= kRetainedFiles)
            break;
        for (const QString& entry : files.value(key)) {
            dir.remove(entry);
            --count;
        }
    }
}

QString Math_m::captureToken(const QString& token, const QDate& date, const QTime& time,
                             const QMap<QString, int>& statuses, int scanNo, int imageSize)
{
    if (token == QLatin1String("rdr"))
        return QStringLiteral("rdr");
    if (token == QLatin1String("yyyymmdd"))
        return date.toString(QStringLiteral("yyyyMMdd"));
    if (token == QLatin1String("hhmmss"))
        return time.toString(QStringLiteral("HHmmss"));
    if (token == QLatin1String("rpm"))
        return QString::number(statuses.value(QStringLiteral("rpm"), 0));
    if (token == QLatin1String("range_m"))
        return QString::number(statuses.value(QStringLiteral("range"), 0));
    if (token == QLatin1String("gain"))
        return QString::number(statuses.value(QStringLiteral("gain"), 0));
    if (token == QLatin1String("ftc"))
        return QString::number(statuses.value(QStringLiteral("ftc"), 0));
    if (token == QLatin1String("sea"))
        return QString::number(statuses.value(QStringLiteral("sea"), 0));
    if (token == QLatin1String("rain"))
        return QString::number(statuses.value(QStringLiteral("rain"), 0));
    if (token == QLatin1String("scan_no"))
        return QString::number(scanNo);
    if (token == QLatin1String("img_size_px"))
        return QString::number(imageSize);
    if (token == QLatin1String(".png"))
        return QStringLiteral(".png");
    return QString();
}

QString Math_m::buildCaptureFileName(const QString& format, const QDate& date, const QTime& time,
                                     const QMap<QString, int>& statuses, int scanNo, int imageSize)
{
    QString extension = QStringLiteral(".png");
    QStringList parts;
    const QStringList pieces = format.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const QString token = piece.trimmed();
        const QString text = captureToken(token, date, time, statuses, scanNo, imageSize);
        if (text.isEmpty())
            continue;
        if (token == QLatin1String(".png"))
            extension = text;
        else
            parts.append(text);
    }
    return parts.join(QLatin1Char('-')) + extension;
}
