// The capture folders as the web view shows them: a day's pairs of full-size
// and reduced PNG files with the settings written into their text chunks, and
// the one rule for which files may be sent.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace CaptureFiles {

// "yyyy-MM-dd" of a real date; an invalid date for anything else.
QDate parseDay(const QString& text);

// The JSON document of a day's captures, newest first:
// {"date":"…","captures":[{"time":"…","scan_no":"…","full":{…},"reduced":{…}}]}
// where each file is {"name","url","bytes","text":{keyword: text}}.
QByteArray dayJson(const QDate& day);

// The path of the capture file `name` of `day`, or empty when the name is not a
// PNG file listed in that day's capture folder, leads, through a symbolic
// link, anywhere outside the data root's capture folders, or is not a regular
// file of the station's own with a single name (a hard link's bytes belong
// to a file elsewhere).
QString resolve(const QDate& day, const QString& name);

// "/captures/yyyy-MM-dd/<name, percent-encoded>".
QString url(const QDate& day, const QString& name);

} // namespace CaptureFiles
