// Encodes a scan image as an 8-bit RGBA PNG with text chunks, in memory.
//
// The scan pictures are mostly transparent with scattered echoes and receiver
// noise. Trying every row filter (what general PNG writers do) costs more than
// it gains on such pictures: unfiltered rows deflate both faster and smaller.
// The deflate stream comes from libdeflate at the default level 6, in one pass
// over the whole picture, which takes about half the time of zlib at the same
// level.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

struct libdeflate_compressor;

class PngEncoder
{
public:
    // Keyword and text of one text chunk. Keywords are 1 to 79 printable
    // Latin-1 characters; a text that is not Latin-1 goes into an iTXt chunk
    // as UTF-8, any other into a tEXt chunk.
    using TextChunk = QPair<QString, QString>;

    static constexpr int kCompressionLevel = 6;

    // The whole file as bytes. The image is written as 8-bit RGBA without
    // premultiplication, whatever its 32-bit format, with its pixel density. Returns an empty array
    // and sets `error` when the image is null, a keyword is not valid, or
    // memory runs out.
    static QByteArray encode(const QImage& image, const QVector<TextChunk>& text, QString* error = nullptr);

    // What one encoding needs besides the image, kept from one encoding to
    // the next so a thread that encodes every revolution does not ask the
    // system for 30 MiB of fresh pages each time.
    class Scratch
    {
    public:
        Scratch();
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

        // The file of the last successful encodeInto.
        const char* data() const { return reinterpret_cast<const char*>(m_file.data()); }
        qint64 size() const { return qint64(m_fileSize); }

    private:
        friend class PngEncoder;
        struct CompressorDeleter
        {
            void operator()(libdeflate_compressor* c) const;
        };
        std::unique_ptr<libdeflate_compressor, CompressorDeleter> m_compressor;
        std::vector<unsigned char> m_rows;
        std::vector<unsigned char> m_file;
        size_t m_fileSize = 0;
    };

    // As encode, into `scratch`, whose buffers grow to the largest image seen
    // and stay. Returns false and sets `error` as encode would.
    static bool encodeInto(Scratch& scratch, const QImage& image, const QVector<TextChunk>& text,
                           QString* error = nullptr);
};
