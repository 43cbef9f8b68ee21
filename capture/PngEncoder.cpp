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

bool bytewiseFormat(QImage::Format format)
{
    return format == QImage::Format_RGBA8888 || format == QImage::Format_RGBX8888
           || format == QImage::Format_RGBA8888_Premultiplied;
}

// Whether a row of a premultiplied picture has a pixel neither opaque nor
// transparent, the only ones whose plain values differ from the stored ones.
bool hasPartialAlpha(const uchar* line, int width, QImage::Format format)
{
    for (int x = 0; x < width; ++x) {
        const unsigned alpha = format == QImage::Format_RGBA8888_Premultiplied
                                   ? line[4 * x + 3]
                                   : unsigned(qAlpha(reinterpret_cast<const QRgb*>(line)[x]));
        if (alpha != 0 && alpha != 255)
            return true;
    }
    return false;
}

// Filter byte and RGBA bytes of every row, without premultiplication. Pictures
// already in PNG byte order are copied a row at a time; others go through
// the pixels' values, so the byte order of the image in memory does not
// matter. Premultiplied rows with blended pixels are turned back into plain
// ones by Qt's own conversion, one row at a time; scan pictures, opaque echoes
// on transparency, have none.
void unfilteredRows(const QImage& image, uchar* out)
{
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        QImage::Format format = image.format();
        QImage plain;
        const bool premultiplied =
            format == QImage::Format_RGBA8888_Premultiplied || format == QImage::Format_ARGB32_Premultiplied;
        if (premultiplied && hasPartialAlpha(line, width, format)) {
            const QImage::Format to =
                format == QImage::Format_RGBA8888_Premultiplied ? QImage::Format_RGBA8888 : QImage::Format_ARGB32;
            plain = QImage(line, width, 1, image.bytesPerLine(), format).convertToFormat(to);
            line = plain.constScanLine(0);
            format = to;
        }
        *out++ = kFilterNone;
        if (bytewiseFormat(format)) {
            std::memcpy(out, line, size_t(width) * 4);
            out += size_t(width) * 4;
            continue;
        }
        const QRgb* pixels = reinterpret_cast<const QRgb*>(line);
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

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Everything before the image data: signature, header, pixel density, text.
QByteArray fileHead(const QImage& image, const QVector<PngEncoder::TextChunk>& text)
{
    QByteArray png;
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
    return png;
}

void putChunkHead(uchar* at, quint32 length, const char* type)
{
    putUint32(at, length);
    std::memcpy(at + 4, type, 4);
}

} // namespace

void PngEncoder::Scratch::CompressorDeleter::operator()(libdeflate_compressor* c) const
{
    libdeflate_free_compressor(c);
}

PngEncoder::Scratch::Scratch() = default;
PngEncoder::Scratch::~Scratch() = default;

bool PngEncoder::encodeInto(Scratch& scratch, const QImage& source, const QVector<TextChunk>& text, QString* error)
{
    scratch.m_fileSize = 0;
    try {
        if (source.isNull())
            return fail(error, QStringLiteral("no image"));
        for (const TextChunk& chunk : text)
            if (!validKeyword(chunk.first))
                return fail(error, QStringLiteral("invalid text keyword \"%1\"").arg(chunk.first));
        QImage image = source;
        switch (source.format()) {
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGB32:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888_Premultiplied:
            break;
        default:
            image = source.convertToFormat(QImage::Format_ARGB32);
            if (image.isNull())
                return fail(error, QStringLiteral("out of memory"));
        }
        if (!scratch.m_compressor)
            scratch.m_compressor.reset(libdeflate_alloc_compressor(kCompressionLevel));
        if (!scratch.m_compressor)
            return fail(error, QStringLiteral("out of memory"));
        const size_t rowBytes = 1 + 4 * size_t(image.width());
        const size_t rawSize = rowBytes * size_t(image.height());
        if (scratch.m_rows.size() < rawSize)
            scratch.m_rows.resize(rawSize);
        unfilteredRows(image, scratch.m_rows.data());

        const QByteArray head = fileHead(image, text);
        // One IDAT chunk, deflated in place behind its head, then IEND.
        const size_t bound = libdeflate_zlib_compress_bound(scratch.m_compressor.get(), rawSize);
        if (bound > size_t(INT_MAX) - size_t(head.size()) - 24)
            return fail(error, QStringLiteral("image too large"));
        const size_t most = size_t(head.size()) + 12 + bound + 12;
        if (scratch.m_file.size() < most)
            scratch.m_file.resize(most);
        uchar* file = scratch.m_file.data();
        std::memcpy(file, head.constData(), size_t(head.size()));
        uchar* idat = file + head.size();
        const size_t deflated = libdeflate_zlib_compress(scratch.m_compressor.get(), scratch.m_rows.data(), rawSize,
                                                         idat + 8, bound);
        if (deflated == 0)
            return fail(error, QStringLiteral("compression failed"));
        putChunkHead(idat, quint32(deflated), "IDAT");
        putUint32(idat + 8 + deflated, quint32(libdeflate_crc32(0, idat + 4, deflated + 4)));
        uchar* iend = idat + 12 + deflated;
        putChunkHead(iend, 0, "IEND");
        putUint32(iend + 8, quint32(libdeflate_crc32(0, iend + 4, 4)));
        scratch.m_fileSize = size_t(iend + 12 - file);
        return true;
    } catch (const std::bad_alloc&) {
        return fail(error, QStringLiteral("out of memory"));
    }
}

QByteArray PngEncoder::encode(const QImage& image, const QVector<TextChunk>& text, QString* error)
{
    Scratch scratch;
    if (!encodeInto(scratch, image, text, error))
        return QByteArray();
    return QByteArray(scratch.data(), int(scratch.size()));
}
