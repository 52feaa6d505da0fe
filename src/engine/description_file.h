#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vantrel {

// Description files ("files.bbs", "descript.ion"): one line per file, the file's name, its
// description and its address in brackets:
//     setup.exe     The installer [http://example.com/setup.exe]
// A name holding a blank is written in double quotes. Names are compared exactly, as the
// file system tells names apart by case. Lines of other files are kept byte for byte, in
// whatever encoding they came; our own lines are UTF-8.
namespace DescriptionFile {

// Description files larger than this are not read or rewritten: they are not ours.
inline constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

struct Entry {
    QString description;
    QString address;
};

// The address as a description line may show it: no control characters and no user name or
// password ("ftp://me:secret@host/x" -> "ftp://host/x").
QString publicAddress(const QString& url);

// The line for `name` (without line end). The comment loses its control characters and is
// cut to 255 characters.
QByteArray line(const QString& name, const QString& comment, const QString& url);

// Adds the line for `name` to the description file `path`, replacing the file's existing
// line, or creates the file. The file is replaced in one step. False with the reason on
// failure.
bool add(const QString& path, const QString& name, const QString& comment, const QString& url,
         QString* error = nullptr);

// Removes the line for `name`; a file left without lines is deleted.
bool remove(const QString& path, const QString& name, QString* error = nullptr);

// The entry for `name` in the contents of a description file, if there is one.
std::optional<Entry> parse(QByteArrayView contents, const QString& name);

// The entry of the file at `filePath` in "descript.ion" beside it.
std::optional<Entry> read(const QString& filePath);

}  // namespace DescriptionFile

}  // namespace vantrel
