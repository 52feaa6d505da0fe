/*
 * Keeps an INI file in memory as an ordered list of groups, each an ordered list of key/value
 * entries, and reads and writes it like a registry key. load reads the bytes and hands them to
 * parse, which fills the groups through setValue; serialize turns them back into text with
 * [General] first, and save writes that text atomically. Every lookup matches names
 * case-insensitively through sameName, and escape and unescape share one table, so what serialize
 * writes parses back to the same names and values.
 */
#include "platform/ini_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/character_classes.h"

namespace vantrel {

namespace {

// The escapes with a letter of their own; any other character that must not appear as it
// is becomes \xHH.
struct NamedEscape {
    char16_t character;
    char16_t letter;
};
// The table is searched both ways: by character when escaping, by letter when unescaping.
constexpr NamedEscape kNamedEscapes[] = {
    {u'\\', u'\\'}, {u'\n', u'n'}, {u'\r', u'r'}, {u'\t', u't'}};

// The member pointer picks which column to compare, so one scan serves both directions; null means
// no named escape applies.
const NamedEscape* namedEscape(char16_t NamedEscape::*field, char16_t c) {
    for (const NamedEscape& e : kNamedEscapes)
        if (e.*field == c) return &e;
    return nullptr;
}

// `keyLike` also escapes what would end a key or start a section or comment.
QString escape(const QString& text, bool keyLike) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Blanks at either end must be escaped because parse trims every line, key and value; a
        // value " a" is written as \x20a and survives the trim.
        const bool atEdge = i == 0 || i == text.size() - 1;
        if (const NamedEscape* e = namedEscape(&NamedEscape::character, c)) {
            out += QLatin1Char('\\') + QChar(e->letter);
        } else if (c < 0x20 || c == 0x7f || (atEdge && c == u' ') ||
                   (keyLike && (c == u'=' || (i == 0 && (c == u'[' || c == u';' || c == u'#'))))) {
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        } else {
            out += QChar(c);
        }
    }
    return out;
}

// Group and value names are found as the registry finds keys and values.
bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Unknown or cut escapes are kept as they stand: a hand-edited file loses nothing.
QString unescape(QStringView text) {
    // Past the end hexAt gives -1, so a cut escape such as a trailing "\x4" fails the test and is
    // copied as it stands.
    const auto hexAt = [text](qsizetype at) {
        return at < text.size() ? hexDigitValue(text.at(at).unicode()) : -1;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char16_t next = text.at(i + 1).unicode();
        if (const NamedEscape* e = namedEscape(&NamedEscape::letter, next)) {
            out += QChar(e->character);
            ++i;
        } else if (next == u'x' && hexAt(i + 2) >= 0 && hexAt(i + 3) >= 0) {
            out += QChar(hexAt(i + 2) * 16 + hexAt(i + 3));
            i += 3;
        } else {
            // An unknown escape keeps its backslash, and the next pass copies the following
            // character, so "\q" stays "\q".
            out += c;
        }
    }
    return out;
}

}  // namespace

IniStore::IniStore(QString path) : path_(std::move(path)) {}

bool IniStore::load() {
    groups_.clear();
    error_.clear();
    QFile file(path_);
    // No file leaves the store empty (groups_ was just cleared) and is not an error; a later save
    // creates it.
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = path_ + QStringLiteral(": ") + file.errorString();
        return false;
    }
    parse(file.readAll());
    return true;
}

void IniStore::parse(const QByteArray& text) {
    groups_.clear();
    QString current = kGeneral.toString();
    for (const QByteArray& rawLine : text.split('\n')) {
        // trimmed() also drops the '\r' of CRLF line ends and the blanks that escape protects
        // against.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        // The name is the unescaped text between the brackets; "[a]" gives group "a". A '[' line
        // without a closing ']' is tried as a key line instead.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = unescape(QStringView(line).mid(1, line.size() - 2));
            continue;
        }
        // Since escape writes every '=' in a key as \x3d, the first raw '=' always ends the key; a
        // value may hold '=' freely.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = unescape(QStringView(line).left(eq).trimmed());
        const QString value = unescape(QStringView(line).mid(eq + 1).trimmed());
        // A key repeated in the file overwrites the earlier value but keeps its first position and
        // spelling.
        setValue(current, key, value);
    }
}

QByteArray IniStore::serialize() const {
    QString out;
    // [General] first, as the key's own values come before its sub-keys.
    const Group* general = findGroup(kGeneral);
    QList<const Group*> ordered;
    if (general) ordered << general;
    for (const Group& g : groups_)
        if (&g != general) ordered << &g;
    for (const Group* g : ordered) {
        // Groups emptied by remove stay in groups_ but are not written, so they are gone after the
        // next load.
        if (g->entries.isEmpty()) continue;
        if (!out.isEmpty()) out += QLatin1Char('\n');
        out += QLatin1Char('[') + escape(g->name, true) + QStringLiteral("]\n");
        for (const Entry& e : g->entries)
            out +=
                escape(e.key, true) + QLatin1Char('=') + escape(e.value, false) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

bool IniStore::save() {
    error_.clear();
    QFileInfo info(path_);
    if (!info.dir().exists() && !info.dir().mkpath(QStringLiteral("."))) {
        error_ = path_ + QStringLiteral(": cannot create the folder");
        return false;
    }
    return writeFileAtomically(path_, serialize(), 0600, &error_);
}

std::optional<QString> IniStore::value(QStringView group, QStringView key) const {
    const Group* g = findGroup(group);
    if (!g) return std::nullopt;
    if (const Entry* e = g->find(key)) return e->value;
    return std::nullopt;
}

void IniStore::setValue(QStringView groupName, QStringView key, const QString& value) {
    Group& g = group(groupName);
    if (Entry* e = g.find(key))
        e->value = value;
    else
        g.entries.append({key.toString(), value});
}

bool IniStore::remove(QStringView groupName, QStringView key) {
    Group* g = findGroup(groupName);
    // Removes every entry whose name matches without regard to case; the group itself stays, even
    // when left empty.
    return g && g->entries.removeIf([key](const Entry& e) { return sameName(e.key, key); }) > 0;
}

void IniStore::removeGroup(QStringView name) {
    // The '/' in the prefix makes "DFS1" take "DFS1/Columns" but not "DFS10".
    const QString prefix = name.toString() + QLatin1Char('/');
    groups_.removeIf([&](const Group& g) {
        return sameName(g.name, name) || g.name.startsWith(prefix, Qt::CaseInsensitive);
    });
}

QStringList IniStore::groups() const {
    QStringList names;
    for (const Group& g : groups_)
        if (!g.entries.isEmpty()) names << g.name;
    return names;
}

QStringList IniStore::keys(QStringView groupName) const {
    QStringList names;
    if (const Group* g = findGroup(groupName))
        for (const Entry& e : g->entries)
            names << e.key;
    return names;
}

const IniStore::Entry* IniStore::Group::find(QStringView key) const {
    for (const Entry& e : entries)
        if (sameName(e.key, key)) return &e;
    return nullptr;
}

IniStore::Entry* IniStore::Group::find(QStringView key) {
    return const_cast<Entry*>(std::as_const(*this).find(key));
}

IniStore::Group* IniStore::findGroup(QStringView name) {
    return const_cast<Group*>(std::as_const(*this).findGroup(name));
}

const IniStore::Group* IniStore::findGroup(QStringView name) const {
    for (const Group& g : groups_)
        if (sameName(g.name, name)) return &g;
    return nullptr;
}

IniStore::Group& IniStore::group(QStringView name) {
    if (Group* g = findGroup(name)) return *g;
    // A new group goes at the end, keeping file order; the returned reference may be invalidated
    // by a later append to groups_.
    groups_.append({name.toString(), {}});
    return groups_.last();
}

}  // namespace vantrel
