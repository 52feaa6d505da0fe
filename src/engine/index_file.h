#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

namespace vantrel {

// The index of a work file in memory: lines of the form "[Section]Key=Value". Reads and
// writes address a value by section and key, both compared without regard to case, as in the
// sectioned files the separate index comes from. The lines of section FILE always come first,
// so the text of any index begins with "[FILE]", which is what marks an embedded index.
// Values never hold a line break or a zero byte: those characters are dropped when written.
// When a section and key appear on several lines, the first counts. Lookups go through a hash,
// so reading every section of a large index costs no more than reading it once.
class TIndFile {
public:
    // The longest index text read from a file; real ones are a few kilobytes.
    static constexpr qsizetype kMaxTextBytes = 1024 * 1024;
    // The section that describes the download as a whole; the others are its connections.
    static constexpr QStringView kFileSection = u"FILE";

    // Loads the separate index file, a sectioned text file; remembers the number of sections
    // found.
    bool LoadFile(const QString& path, QString* error);
    // The same from its bytes ("[Section]" lines, then "key=value" lines).
    void LoadSectionedText(QByteArrayView bytes);
    // Reads an index text embedded in a work file (without the zero byte that ends it). It must
    // begin with "[FILE]". When it carries a check line, the text before that line must match
    // it, else the index is refused: the text was torn by an interrupted write. Text after the
    // check line is ignored. An index without a check line (written by older versions) is
    // taken as it is.
    bool LoadEmbedded(QByteArrayView bytes, QString* error);

    bool ReadFlag(QStringView section, QStringView key, bool defaultValue) const;
    qint64 ReadNumber(QStringView section, QStringView key, qint64 defaultValue) const;
    // Date-times and spans; a value that is not 16 hexadecimal digits of a finite number
    // gives the default.
    double ReadDate(QStringView section, QStringView key, double defaultValue) const;
    QString ReadText(QStringView section, QStringView key, const QString& defaultValue = {}) const;
    bool HasKey(QStringView section, QStringView key) const;

    void WriteFlag(QStringView section, QStringView key, bool value);
    void WriteNumber(QStringView section, QStringView key, qint64 value);
    void WriteDate(QStringView section, QStringView key, double value);
    void WriteText(QStringView section, QStringView key, QStringView value);

    // The lines joined by CR LF.
    QString Text() const;
    // The text as stored in the work file: UTF-8, followed by a last line
    // "[FILE]Check=" + the CRC-32 of every byte before that line in 8 upper-case hexadecimal
    // digits. Readers that do not know the key ignore it.
    QByteArray EmbeddedText() const;

    QStringList Lines() const { return file_.lines + other_.lines; }
    bool isEmpty() const { return file_.lines.isEmpty() && other_.lines.isEmpty(); }
    // Sections found in the separate index file; 0 for an embedded or a new index.
    int SectionCount() const { return sectionCount_; }

private:
    // The lines of section FILE, or of the others, and where each section and key first
    // appears among them.
    struct Group {
        QStringList lines;
        QHash<QString, qsizetype> firstLine;
        void add(QString line);
    };

    const QString* find(QStringView section, QStringView key) const;
    // Adds a line read from a file, unless it is the check line.
    void appendLine(QString line);
    void setLine(QStringView section, QStringView key, QStringView value);
    void clear();

    Group file_, other_;
    int sectionCount_ = 0;
};

}  // namespace vantrel
