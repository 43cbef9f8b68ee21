#include "capture/PngEncoder.h"

#include <libdeflate.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uchar kFilterNone = 0;

void putUint32(uchar* out, quint32 value)
{
    out[0] = uchar(value >> 24);
    out[1] = uchar(value >> 16);
    out[2] = uchar(value >> 8);
    out[3] = uchar(value);
}

// Appends a chunk whose data is already in place after its 8-byte head at
// `offset`; fills in the length and the CRC over type and data.
void closeChunk(QByteArray& png, int offset, const char* type, int dataLength)
{
    uchar* head = reinterpret_cast<uchar*>(png.data()) + offset;
    putUint32(head, quint32(dataLength));
    std::memcpy(head + 4, type, 4);
    const quint32 crc = quint32(libdeflate_crc32(0, head + 4, size_t(dataLength) + 4));
    putUint32(head + 8 + dataLength, crc);
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    const int offset = png.size();
    png.resize(offset + 12 + data.size());
    std::memcpy(png.data() + offset + 8, data.constData(), size_t(data.size()));
    closeChunk(png, offset, type, data.size());
}

bool validKeyword(const QString& key)
{
    if (key.isEmpty() || key.size() > 79 || key.startsWith(' ') || key.endsWith(' ') || key.contains("  "))
        return false;
    for (const QChar c : key) {
        const ushort u = c.unicode();
        if (u > 0xFF || u < 0x20 || (u >= 0x7F && u < 0xA1))
            return false;
    }
    return true;
}

bool isLatin1(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

void appendText(QByteArray& png, const QString& key, const QString& value)
{
    QByteArray data = key.toLatin1();
    data.append('\0');
    if (isLatin1(value)) {
        data.append(value.toLatin1());
        appendChunk(png, "tEXt", data);
        return;
    }
    // Uncompressed, no language tag, no translated keyword.
    data.append('\0').append('\0').append('\0').append('\0');
    data.append(value.toUtf8());
    appendChunk(png, "iTXt", data);
}

// Filter byte and RGBA bytes of every row, straight from the pixels' values, so
// the byte order of the image in memory does not matter.
void unfilteredRows(const QImage& image, uchar* out)
{
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        *out++ = kFilterNone;
        for (int x = 0; x < width; ++x) {
            const QRgb p = pixels[x];
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
            out[3] = uchar(qAlpha(p));
            out += 4;
        }
    }
}

struct CompressorDeleter
{
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool encodeInto(QByteArray& png, const QImage& source, const QVector<PngEncoder::TextChunk>& text, QString* error)
{
    if (source.isNull())
        return fail(error, QStringLiteral("no image"));
    for (const PngEncoder::TextChunk& chunk : text)
        if (!validKeyword(chunk.first))
            return fail(error, QStringLiteral("invalid text keyword \"%1\"").arg(chunk.first));
    // Premultiplied pixels are turned back into plain ones, as PNG stores them.
    const QImage image = source.format() == QImage::Format_ARGB32 ? source
                                                                  : source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return fail(error, QStringLiteral("out of memory"));

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(PngEncoder::kCompressionLevel));
    if (!compressor)
        return fail(error, QStringLiteral("out of memory"));
    const size_t rowBytes = 1 + 4 * size_t(image.width());
    const size_t rawSize = rowBytes * size_t(image.height());
    const std::unique_ptr<uchar[]> raw(new uchar[rawSize]);
    unfilteredRows(image, raw.get());

    png.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    QByteArray header(13, '\0');
    uchar* h = reinterpret_cast<uchar*>(header.data());
    putUint32(h, quint32(image.width()));
    putUint32(h + 4, quint32(image.height()));
    h[8] = 8; // bits per channel
    h[9] = 6; // colour type: RGB with alpha
    // h[10..12]: deflate, adaptive filtering method, no interlace
    appendChunk(png, "IHDR", header);
    // The pixel density the picture carries (96 dpi unless set otherwise),
    // as Qt's own writer records it.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray density(9, '\0');
        uchar* d = reinterpret_cast<uchar*>(density.data());
        putUint32(d, quint32(image.dotsPerMeterX()));
        putUint32(d + 4, quint32(image.dotsPerMeterY()));
        d[8] = 1; // per metre
        appendChunk(png, "pHYs", density);
    }
    for (const PngEncoder::TextChunk& chunk : text)
        appendText(png, chunk.first, chunk.second);

    // One IDAT chunk, deflated in place behind its head.
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rawSize);
    const int idat = png.size();
    if (bound > size_t(INT_MAX - idat - 12 - 12))
        return fail(error, QStringLiteral("image too large"));
    png.resize(idat + 12 + int(bound));
    const size_t deflated = libdeflate_zlib_compress(compressor.get(), raw.get(), rawSize,
                                                     png.data() + idat + 8, bound);
    if (deflated == 0)
        return fail(error, QStringLiteral("compression failed"));
    png.resize(idat + 12 + int(deflated));
    closeChunk(png, idat, "IDAT", int(deflated));
    appendChunk(png, "IEND", QByteArray());
    return true;
}

} // namespace

QByteArray PngEncoder::encode(const QImage& image, const QVector<TextChunk>& text, QString* error)
{
    QByteArray png;
    try {
        if (encodeInto(png, image, text, error))
            return png;
    } catch (const std::bad_alloc&) {
        fail(error, QStringLiteral("out of memory"));
    }
    return QByteArray();
}
