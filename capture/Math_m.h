// Drawing of one antenna revolution into the scan image, and the capture files
// it is stored in.
#pragma once

#include "capture/PngEncoder.h"
#include "capture/Spoke_m.h"

#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

// What a capture says about itself besides its name: the radar it came from
// and the range length of one sample (0 when not known).
struct CaptureDescription
{
    QString serial;
    quint32 cellSize_mm = 0;
};

class Math_m : public QObject
{
    Q_OBJECT
public:
    static constexpr int kImageSize = 2048;
    static constexpr int kRetainedFiles = 500;

    explicit Math_m(QObject* parent = nullptr);

    // Draws the revolution, stores the full-size and the reduced image in
    // today's capture directory and returns the full-size file's path (empty
    // when nothing was stored). A missing map counts as all 0.
    QString composeImageMap(int group, const SpokeGroup& spokes, QMap<QString, int>* statuses,
                            const QString& serial = QString());

    // The revolution as a 2048 x 2048 ARGB picture, azimuth 0 at the top, one
    // pixel per sample, green on transparent; later spokes win. A null image
    // when the memory cannot be had.
    static QImage drawScan(const SpokeGroup& spokes);
    // The same into `picture`, which is cleared first and kept when it is
    // already a 2048 x 2048 32-bit picture (else made one). False when the
    // memory cannot be had.
    static bool drawScanInto(QImage& picture, const SpokeGroup& spokes);

    // Writes the full-size and the reduced image named for `now` into the
    // capture directory of its day, trims that directory, and returns the
    // full-size file's path. Each file is written under a temporary name that
    // no "*.png" listing sees and renamed into place when complete, the
    // reduced one first, so a full-size name always has both files whole
    // beside it. A store that fails leaves neither file nor temporary, returns
    // an empty path and tells the capture health why.
    // `scratch`, when given, holds the encoder's buffers from one store to
    // the next.
    static QString storeScan(const QImage& image, int scanNo, const QMap<QString, int>& statuses,
                             const QDateTime& now, const CaptureDescription& description = CaptureDescription(),
                             PngEncoder::Scratch* scratch = nullptr);

    // The text chunks of a capture `imageSize` pixels wide: radar serial, UTC
    // time of composition, scan number, range, metres per pixel, rpm, gain,
    // sea, rain, FTC and image size.
    static QVector<PngEncoder::TextChunk> captureText(const CaptureDescription& description,
                                                      const QMap<QString, int>& statuses, int scanNo,
                                                      const QDateTime& now, int imageSize);

    static QString buildCaptureFileName(const QString& format, const QDate& date, const QTime& time,
                                        const QMap<QString, int>& statuses, int scanNo, int imageSize);
    // The text one format token contributes; empty for tokens it does not know.
    static QString captureToken(const QString& token, const QDate& date, const QTime& time,
                                const QMap<QString, int>& statuses, int scanNo, int imageSize);

    // Keeps a day directory at no more than 500 PNG entries by deleting the
    // scans whose files sort first by name, both files of a scan together.
    // Stores and trims of all compositions take turns, so the directory
    // settles at 500 however many run at once.
    static void trimCaptureDirectory(const QString& directory);

    // What the two files of one scan share: the name without its image-size
    // part, for names of `format`; the name itself for any other.
    static QString pairKey(const QString& name, const QString& format, int reducedSize);

private:
    static QMutex& captureDirectoryLock();
    static void trimDirectoryLocked(const QString& directory, const QString& format, int reducedSize);
};
