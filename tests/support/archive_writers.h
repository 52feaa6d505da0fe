#pragma once

#include <QByteArray>
#include <QList>

namespace vantrel::test {

// Small writers of stored (uncompressed) archives for tests, with the knobs that make the
// layouts readers must survive: a directory out of file order, a comment holding a false end
// record, ZIP64 records, bytes in front of the archive.
class ZipWriter {
public:
    struct Entry {
        QByteArray name;
        QByteArray data;
        quint16 flags = 0;
        QByteArray extra;          // central record's extra field
        quint16 dosDate = 0x5A21;  // 1 January 2025
        quint16 dosTime = 0x6000;  // 12:00:00
    };

    QList<Entry> entries;
    QByteArray comment;
    QByteArray prefix;          // bytes before the first local header
    bool adjustOffsets = true;  // offsets count the prefix (as `zip -A` leaves them)
    bool reverseDirectory = false;
    bool zip64 = false;  // ZIP64 end records, with markers in the end record

    void add(QByteArray name, QByteArray data) {
        entries.append({std::move(name), std::move(data)});
    }
    QByteArray build() const;
    // File position of each entry's local header in build()'s output.
    QList<qint64> localOffsets() const;
};

class Rar4Writer {
public:
    struct File {
        QByteArray name;  // OEM bytes, or UTF-8 with `utf8Name`
        QByteArray data;
        bool folder = false;
        bool utf8Name = false;
        quint32 dosDateTime = 0x5A216000;
    };

    QList<File> files;
    bool solid = false;

    void add(QByteArray name, QByteArray data) { files.append({std::move(name), std::move(data)}); }
    QByteArray build() const;
};

}  // namespace vantrel::test
