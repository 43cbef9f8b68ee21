// The capture files' PNG encoder: what a PNG reader decodes is the image that
// was encoded, whatever its 32-bit format; the file is an 8-bit RGBA PNG with
// its text chunks; and on a busy revolution it is no larger than what Qt's own
// writer makes of it.
#include "capture/Math_m.h"
#include "capture/PngEncoder.h"
#include "SyntheticRevolution.h"

#include <QBuffer>
#include <QImageReader>
#include <QtTest>

namespace {

// Encodes images in memory with PngEncoder and judges the bytes in two ways: directly, at fixed
// header positions and by chunk names, and by reading them back through Qt's PNG reader. Small
// generated pictures serve the format, text and keyword tests, while a drawn synthetic revolution
// supplies busier content for the pixel and size checks. A failed encoding shows as an empty
// array, with the reason in the optional error string.
QImage decode(const QByteArray& png)
{
    // The buffer is left closed because QImageReader opens a closed device for reading itself.
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "PNG");
    return reader.read();
}

// A 37 x 5 picture with every alpha level and colours that differ per channel.
QImage pattern(QImage::Format format)
{
    QImage image(37, 5, QImage::Format_ARGB32);
    // Pixel (5, 2), for example, gets red 35, green 105, blue 30 and alpha 287 & 0xFF = 31. Pixel
    // (4, 4) gets alpha 0 over the colour 28, 204, 48, so colour hidden under full transparency is
    // covered too.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7) & 0xFF, (y * 50 + x) & 0xFF, (x * y * 3) & 0xFF, (x * 53 + y * 11) & 0xFF));
    return image.convertToFormat(format);
}

} // namespace

Q_DECLARE_METATYPE(QImage::Format)

class tst_PngEncoder : public QObject
{
    Q_OBJECT
private slots:
    void decodesToTheSamePixels_data();
    void decodesToTheSamePixels();
    void textChunks();
    void invalidKeywordWritesNothing_data();
    void invalidKeywordWritesNothing();
    void validKeywordAtItsLimits_data();
    void validKeywordAtItsLimits();
    void busyRevolutionNoLargerThanQtWriter();
};

void tst_PngEncoder::decodesToTheSamePixels_data()
{
    QTest::addColumn<QImage>("image");
    QTest::newRow("ARGB32") << pattern(QImage::Format_ARGB32);
    // Stored unpremultiplied, as PNG wants; what smooth scaling gives.
    QTest::newRow("premultiplied") << pattern(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("opaque RGB32") << pattern(QImage::Format_RGB32);
    QImage dense = pattern(QImage::Format_ARGB32);
    // The two densities differ so that swapped axes would be noticed.
    dense.setDotsPerMeterX(11811); // 300 dpi
    dense.setDotsPerMeterY(5906);
    QTest::newRow("300 x 150 dpi") << dense;
    QTest::newRow("harbour revolution") << Math_m::drawScan(SyntheticRevolution::harbourRevolution());
    QTest::newRow("its smooth reduction")
        << Math_m::drawScan(SyntheticRevolution::harbourRevolution())
               .scaled(300, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void tst_PngEncoder::decodesToTheSamePixels()
{
    QFETCH(QImage, image);
    QString error;
    const QByteArray png = PngEncoder::encode(image, {}, &error);
    QVERIFY2(!png.isEmpty(), qPrintable(error));
    // Header: 8 bits per channel, RGB with alpha, not interlaced.
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    // Offsets count from the start of the file: 8 bytes of signature, 4 of chunk length and 4 of
    // chunk type put the header data at 16. Width and height take 8 bytes, so bit depth is at 24,
    // colour type at 25 and interlacing at 28. Colour type 6 is expected even for the opaque RGB32
    // row.
    QCOMPARE(int(uchar(png.at(24))), 8);
    QCOMPARE(int(uchar(png.at(25))), 6);
    QCOMPARE(int(uchar(png.at(28))), 0);
    const QImage decoded = decode(png);
    QCOMPARE(decoded.size(), image.size());
    QCOMPARE(decoded.dotsPerMeterX(), image.dotsPerMeterX());
    QCOMPARE(decoded.dotsPerMeterY(), image.dotsPerMeterY());
    // Both sides are brought to ARGB32 because the reader may choose another format than the
    // source had. The comparison is exact, so for premultiplied input the encoder has to arrive at
    // the same unpremultiplied values as Qt's conversion.
    QVERIFY(decoded.convertToFormat(QImage::Format_ARGB32) == image.convertToFormat(QImage::Format_ARGB32));
}

void tst_PngEncoder::textChunks()
{
    const QImage image = pattern(QImage::Format_ARGB32);
    const QVector<PngEncoder::TextChunk> text{{"radar_serial", "SIMR-0001"},
                                              {"Creation Time", "2026-12-15T06:20:31.123Z"},
                                              {"empty", ""},
                                              {"Comment", QString::fromUtf8("Hafen \xC3\xA5 \xE6\xB8\xAF")}};
    const QByteArray png = PngEncoder::encode(image, text);
    QVERIFY(png.contains("tEXtradar_serial\0SIMR-0001"));
    // The last character of this comment lies outside Latin-1, which is all a tEXt chunk can hold,
    // so the entry has to go into an iTXt chunk, whose text is UTF-8.
    QVERIFY(png.contains("iTXtComment"));
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "PNG");
    const QImage decoded = reader.read();
    QVERIFY(!decoded.isNull());
    for (const PngEncoder::TextChunk& chunk : text)
        QCOMPARE(decoded.text(chunk.first), chunk.second);
}

// Each row breaks a single keyword rule, so a check dropped from the encoder fails under its own
// row name. The 80 characters are one more than the longest keyword accepted below.
void tst_PngEncoder::invalidKeywordWritesNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << "";
    QTest::newRow("80 characters") << QString(80, 'k');
    QTest::newRow("leading space") << " key";
    QTest::newRow("two spaces") << "a  b";
    QTest::newRow("control character") << "a\nb";
    QTest::newRow("not Latin-1") << QString::fromUtf8("\xE6\xB8\xAF");
}

void tst_PngEncoder::invalidKeywordWritesNothing()
{
    QFETCH(QString, key);
    QString error;
    // The picture and the value are valid, which leaves the keyword as the only reason to refuse;
    // one bad keyword must cost the whole file, not just its chunk.
    QVERIFY(PngEncoder::encode(pattern(QImage::Format_ARGB32), {{key, "v"}}, &error).isEmpty());
    QVERIFY2(error.contains("keyword"), qPrintable(error));
}

void tst_PngEncoder::validKeywordAtItsLimits_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("79 characters") << QString(79, 'k');
    QTest::newRow("one character") << "k";
    QTest::newRow("single inner spaces") << "a b c";
    // The literal is split before the e because a hex escape takes every hex digit that follows,
    // and \x9Fe would be one escape too large for a char.
    QTest::newRow("Latin-1 letters") << QString::fromUtf8("Gr\xC3\xB6\xC3\x9F" "e");
}

void tst_PngEncoder::validKeywordAtItsLimits()
{
    QFETCH(QString, key);
    QString error;
    const QByteArray png = PngEncoder::encode(pattern(QImage::Format_ARGB32), {{key, "value"}}, &error);
    QVERIFY2(!png.isEmpty(), qPrintable(error));
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "PNG");
    const QImage decoded = reader.read();
    QVERIFY(!decoded.isNull());
    // Looking the text up by the original key also shows that inner spaces and Latin-1 letters
    // survive the way through the file.
    QCOMPARE(decoded.text(key), QStringLiteral("value"));
}

void tst_PngEncoder::busyRevolutionNoLargerThanQtWriter()
{
    const QImage full = Math_m::drawScan(SyntheticRevolution::harbourRevolution());
    // The reduced picture is compared as well because smooth scaling blends neighbouring pixels
    // into many more distinct values, which compress differently from the drawn original. Equal
    // sizes pass.
    for (const QImage& image : {full, full.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)}) {
        QByteArray qt;
        QBuffer buffer(&qt);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        const QByteArray ours = PngEncoder::encode(image, {});
        QVERIFY2(ours.size() <= qt.size(), qPrintable(QString("%1 > %2").arg(ours.size()).arg(qt.size())));
    }
}

QTEST_GUILESS_MAIN(tst_PngEncoder)
#include "tst_pngencoder.moc"
