/*
 * Turns a language file's bytes into text and splits it into global keys, per-window entry lists
 * and an ordered message list. It also keeps one parsed file in force for the program.
 * LoadLanguage publishes the file's messages over the built-in table and then stores the file, and
 * CurrentLanguage and the free LanguageValue read it back. The member LanguageValue scans the raw
 * text again so it can reach any section, including the header.
 */
#include "organise/language_file.h"

#include <QStringDecoder>

#include "common/published.h"
#include "platform/system_io.h"

namespace vantrel {

namespace {

bool isIgnored(QStringView line) {
    const QStringView trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';');
}

bool isSection(QStringView line) {
    return line.trimmed().startsWith(u'[');
}

// The name runs from "[" up to "]" and is trimmed. A missing "]" takes the rest of the line, so "[
// dlgMain ]" and "[dlgMain" both give "dlgMain".
QString sectionName(QStringView line) {
    QStringView name = line.trimmed().sliced(1);
    const qsizetype end = name.indexOf(u']');
    return (end >= 0 ? name.first(end) : name).trimmed().toString();
}

// The code page of a font character set number of the older versions.
const char* codePageOf(int charset) {
    // Any number not listed, including the default 1, falls back to windows-1252.
    switch (charset) {
        case 128: return "Shift_JIS";
        case 129: return "windows-949";
        case 134: return "GBK";
        case 136: return "Big5";
        case 161: return "windows-1253";
        case 162: return "windows-1254";
        case 163: return "windows-1258";
        case 177: return "windows-1255";
        case 178: return "windows-1256";
        case 186: return "windows-1257";
        case 204: return "windows-1251";
        case 222: return "windows-874";
        case 238: return "windows-1250";
        default: return "windows-1252";
    }
}

// The Charset key among the global lines, read from the raw bytes.
int rawCharset(const QByteArray& bytes) {
    // The scan works on raw bytes because the Charset value picks the decoder. It stops at the
    // first section after the header, and the length test requires a value after "=". Without such
    // a line the result is 1.
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[') && !trimmed.startsWith("[Intl File")) break;
        if (trimmed.size() > 8 && qstrnicmp(trimmed.constData(), "Charset=", 8) == 0)
            return trimmed.sliced(8).trimmed().toInt();
    }
    return 1;
}

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Valid UTF-8 is used first, with a leading byte order mark removed. The code page applies
    // only if that fails, and Latin-1, which accepts any byte, is the last resort.
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    QStringDecoder codePage(codePageOf(rawCharset(bytes)));
    if (codePage.isValid()) {
        text = codePage.decode(bytes);
        if (!codePage.hasError()) return text;
    }
    return QString::fromLatin1(bytes);
}

Published<std::shared_ptr<const LanguageFile>>& current() {
    static Published<std::shared_ptr<const LanguageFile>> language(nullptr);
    return language;
}

}  // namespace

LanguageFile LanguageFile::parse(const QByteArray& bytes) {
    LanguageFile file;
    file.text_ = decode(bytes);
    file.parseText();
    return file;
}

std::shared_ptr<const LanguageFile> LanguageFile::read(const QString& path, QString* error) {
    const BoundedFile file = readFileBounded(path, kMaxBytes);
    // Any outcome other than a full read gives nullptr. A too-large file gets its own message, and
    // other failures pass on the reader's error.
    if (file.status != BoundedFile::Status::kRead) {
        if (error)
            *error = file.status == BoundedFile::Status::kTooLarge
                         ? path + QStringLiteral(": the file is too large")
                         : file.error;
        return nullptr;
    }
    return std::make_shared<const LanguageFile>(parse(file.contents));
}

void LanguageFile::parseText() {
    // Global keys count only before the first section. A section named Strings, in any case,
    // collects messages, and any other section starts a new window entry list. A second Strings
    // section continues the numbering.
    enum class Mode { kFirstLine, kGlobal, kWindow, kMessages } mode = Mode::kFirstLine;
    bool expectLanguage = false;
    for (QStringView line : QStringView(text_).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        // Ignored lines are skipped in every mode, so a blank or "#" line inside Strings does not
        // use up a message number.
        if (isIgnored(line)) continue;
        if (mode == Mode::kFirstLine) {
            // The first line is the header, whatever it says; the Language line follows it.
            mode = Mode::kGlobal;
            expectLanguage = true;
            continue;
        }
        // Language= is recognised only on the first line after the header. Anywhere else, the line
        // goes to the current mode.
        if (expectLanguage) {
            expectLanguage = false;
            if (line.trimmed().startsWith(u"Language=")) {
                languageName_ = line.trimmed().sliced(9).toString();
                continue;
            }
        }
        if (isSection(line)) {
            const QString name = sectionName(line);
            if (name.compare(kStrings, Qt::CaseInsensitive) == 0) {
                mode = Mode::kMessages;
            } else {
                mode = Mode::kWindow;
                sections_.append({name, {}});
            }
            continue;
        }
        switch (mode) {
            case Mode::kFirstLine:
                break;
            case Mode::kMessages:
                messages_ << (line == kEmptyMessage ? QString() : line.toString());
                break;
            case Mode::kGlobal: {
                const qsizetype equals = line.indexOf(u'=');
                if (equals < 0) break;
                const QStringView key = line.first(equals).trimmed();
                const QStringView value = line.sliced(equals + 1).trimmed();
                if (key.compare(u"Charset", Qt::CaseInsensitive) == 0)
                    charset_ = value.toInt();
                else if (key.compare(u"Font", Qt::CaseInsensitive) == 0)
                    font_ = value.toString();
                else if (key.compare(u"FontSize", Qt::CaseInsensitive) == 0)
                    fontSize_ = value.toInt();
                break;
            }
            case Mode::kWindow: {
                const qsizetype equals = line.indexOf(u'=');
                if (equals < 0) break;
                const QStringView key = line.first(equals).trimmed();
                // The key splits at its first dot: "lblName.Caption" gives component "lblName" and
                // property "Caption". The value is kept untrimmed.
                const qsizetype dot = key.indexOf(u'.');
                Entry entry;
                if (dot >= 0) {
                    entry.component = key.first(dot).toString();
                    entry.property = key.sliced(dot + 1).toString();
                } else {
                    entry.property = key.toString();
                }
                entry.value = line.sliced(equals + 1).toString();
                sections_.last().entries << entry;
                break;
            }
        }
    }
}

MessageTable LanguageFile::messages(MessageTable base) const {
    // Message n of the file goes to place n of base. Places beyond the file's count keep base's
    // text.
    for (int n = 0; n < messages_.size(); ++n)
        base.replace(n, messages_.at(n));
    return base;
}

QStringList LanguageFile::windowSections() const {
    QStringList names;
    for (const Section& section : sections_)
        names << section.name;
    return names;
}

QList<LanguageFile::Entry> LanguageFile::entries(const QString& window) const {
    QList<Entry> all;
    for (const Section& section : sections_)
        if (section.name.compare(window, Qt::CaseInsensitive) == 0) all << section.entries;
    return all;
}

QString LanguageFile::LanguageValue(const QString& section, const QString& key,
                                    const QString& fallback) const {
    // With an empty section name, the scan starts inside and effectively ends at the first named
    // section. For a named section, only the first match is searched. The value comes back
    // untrimmed, which is why menu trims it.
    bool inSection = section.isEmpty();
    for (QStringView line : QStringView(text_).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (isSection(line)) {
            if (inSection && !section.isEmpty()) break;
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        if (line.first(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.sliced(equals + 1).toString();
    }
    return fallback;
}

bool LoadLanguage(const QString& path, QString* error) {
    std::shared_ptr<const LanguageFile> file = LanguageFile::read(path, error);
    if (!file) return false;
    // Messages are published before the file is stored. A failed read returns before either step,
    // so the previous language stays.
    PublishMessages(file->messages(MessageTable::builtIn()));
    current().store(std::move(file));
    return true;
}

std::shared_ptr<const LanguageFile> CurrentLanguage() {
    return *current().load();
}

void UnloadLanguage() {
    PublishMessages(MessageTable::builtIn());
    current().store(nullptr);
}

QString LanguageValue(const QString& section, const QString& key, const QString& fallback) {
    // The local copy keeps the file alive for the whole lookup.
    const std::shared_ptr<const LanguageFile> file = CurrentLanguage();
    return file ? file->LanguageValue(section, key, fallback) : fallback;
}

}  // namespace vantrel
