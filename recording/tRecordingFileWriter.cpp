/*
 * Appends to one file in a fixed order: open() writes the header, writeChunk() codes, compresses
 * and adds a chunk, and close() adds the index made from m_Chunks. m_Offset counts the bytes
 * written and gives each chunk its place in that index. A failed step goes through fail(), which
 * closes the file, so later writes are refused and error() keeps the first reason until the next
 * open().
 */
#include "recording/tRecordingFileWriter.h"

#include <zstd.h>

#include <cerrno>
#include <cstring>

namespace RecordingFormat {

namespace {
// Never over an existing file: two stations recording into one folder must
// not write into each other's recordings.
std::FILE* openForWriting(const std::filesystem::path& path)
{
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}
} // namespace

tRecordingFileWriter::tRecordingFileWriter(int zstdLevel)
    : m_Level(zstdLevel)
{
}

tRecordingFileWriter::~tRecordingFileWriter()
{
    if (m_File)
        close();
}

bool tRecordingFileWriter::fail(const std::string& what)
{
    // Read before anything else can change it. Callers set errno to 0 before the operation, and a
    // zero here leaves the system's reason out of the message.
    const int code = errno;
    m_Error = what + " " + m_Path.u8string() + (code ? std::string(": ") + std::strerror(code) : std::string());
    if (m_File) {
        std::fclose(m_File);
        m_File = nullptr;
    }
    return false;
}

bool tRecordingFileWriter::write(const std::vector<uint8_t>& bytes)
{
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_File) != bytes.size())
        return false;
    m_Offset += bytes.size();
    return true;
}

bool tRecordingFileWriter::open(const std::filesystem::path& path, const tHeader& header)
{
    m_Path = path;
    m_Offset = 0;
    m_RawBytes = 0;
    m_Chunks.clear();
    m_Error.clear();
    m_Header = header;
    // A first-version file (the tools' tests write them) has plain chunks only.
    m_Coding = header.version >= 2 ? eChunkCoding::SamplesByRange : eChunkCoding::Plain;
    errno = 0;
    m_File = openForWriting(path);
    if (!m_File)
        return fail("cannot create");
    if (!write(encodeHeader(header)) || std::fflush(m_File) != 0)
        return fail("cannot write");
    return true;
}

bool tRecordingFileWriter::writeChunk(const std::vector<uint8_t>& raw, tChunkInfo info)
{
    if (!m_File)
        return false;
    encodeChunk(raw, m_Coding, m_Header.spokeHeaderBytes + std::size_t(m_Header.spokeSampleBytes),
                m_Header.spokeSampleBytes, m_Coded);
    // The bound is zstd's worst case, so the output always has room. Both buffers are members so
    // that their memory serves the next chunk too.
    m_Compressed.resize(ZSTD_compressBound(m_Coded.size()));
    const std::size_t n = ZSTD_compress(m_Compressed.data(), m_Compressed.size(), m_Coded.data(), m_Coded.size(), m_Level);
    if (ZSTD_isError(n)) {
        errno = 0;
        return fail(std::string("cannot compress a chunk (") + ZSTD_getErrorName(n) + ") for");
    }
    info.offset = m_Offset;
    // The size after coding, not raw.size(): the reader sizes its buffer by it and refuses a chunk
    // that decompresses to any other length.
    info.rawBytes = uint32_t(m_Coded.size());
    info.compressedBytes = uint32_t(n);
    info.coding = uint32_t(m_Coding);
    // The CRC is worked out from the encoded header as well as the payload, yet is stored in that
    // header. So the header is encoded once with 0 to compute it and again with the result.
    info.crc = 0;
    std::vector<uint8_t> head = encodeChunkHeader(info);
    info.crc = chunkCrc(head.data(), m_Compressed.data(), n);
    head = encodeChunkHeader(info);
    errno = 0;
    if (!write(head) || std::fwrite(m_Compressed.data(), 1, n, m_File) != n || std::fflush(m_File) != 0)
        return fail("cannot write");
    m_Offset += n;
    m_RawBytes += raw.size();
    // Listed only after the flush, so a chunk whose write failed does not get into the index.
    m_Chunks.push_back(info);
    return true;
}

bool tRecordingFileWriter::close()
{
    if (!m_File)
        return false;
    errno = 0;
    if (!write(encodeIndex(m_Chunks, m_Offset)))
        return fail("cannot write the index of");
    const bool ok = std::fclose(m_File) == 0;
    // fclose() gives up the stream even when it reports an error; cleared here, fail() does not
    // close it a second time.
    m_File = nullptr;
    if (!ok)
        return fail("cannot close");
    return true;
}

} // namespace RecordingFormat
