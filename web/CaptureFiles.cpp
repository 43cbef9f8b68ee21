#include "web/CaptureFiles.h"

#include "app/Config.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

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

QString resolve(const QDate& day, const QString& name)
{
    if (!day.isValid() || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    const QDir folder(captureDirectory(day));
    // Only a name the folder lists is ever joined to it.
    const QStringList listed = folder.entryList(QStringList{kPngPattern}, QDir::Files);
    if (!listed.contains(name))
        return QString();
    const QString root = capturesRoot();
    const QFileInfo file(folder.filePath(name));
    const QString real = file.canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
        return QString();
    // Inside the root, the file must still be in a day's folder, not elsewhere
    // under data/radar (the configuration and the log live there).
    const QFileInfo realFile(real);
    if (realFile.absolutePath() == root || QFileInfo(realFile.absolutePath()).absolutePath() != root ||
        !parseDay(QFileInfo(realFile.absolutePath()).fileName()).isValid())
        return QString();
    return real;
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
    const QFileInfoList files = folder.entryInfoList(QStringList{kPngPattern}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (resolve(day, file.fileName()).isEmpty())
            continue;
        QImageReader reader(file.filePath(), "png");
        QMap<QString, QString> text;
        for (const QString& key : reader.textKeys())
            text.insert(key, reader.text(key));
        const QString time = text.value(QStringLiteral("Creation Time"));
        const QString scan = text.value(QStringLiteral("scan_no"));
        Pair& pair = pairs[time + QLatin1Char('#') + scan];
        pair.time = time;
        pair.scan = scan;
        pair.files.append({reader.size().width(), fileJson(day, file, text)});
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
