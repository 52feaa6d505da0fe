#include "platform/ini_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"

namespace vantrel {

namespace {

QString fold(QStringView name) {
    return name.toString().toCaseFolded();
}

bool needsEscape(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// `keyLike` also escapes what would end a key or start a section or comment.
QString escape(const QString& text, bool keyLike) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool atEdge = i == 0 || i == text.size() - 1;
        if (c == QLatin1Char('\\')) {
            out += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else if (needsEscape(c) || (atEdge && c == QLatin1Char(' ')) ||
                   (keyLike && (c == QLatin1Char('=') ||
                                (i == 0 && (c == QLatin1Char('[') || c == QLatin1Char(';') ||
                                            c == QLatin1Char('#')))))) {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Unknown or cut escapes are kept as they stand: a hand-edited file loses nothing.
QString unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        if (next == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
        } else if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (next == QLatin1Char('t')) {
            out += QLatin1Char('\t');
        } else if (next == QLatin1Char('x') && i + 3 < text.size() &&
                   hexDigit(text.at(i + 2)) >= 0 && hexDigit(text.at(i + 3)) >= 0) {
            out += QChar(hexDigit(text.at(i + 2)) * 16 + hexDigit(text.at(i + 3)));
            i += 2;
        } else {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

}  // namespace

IniStore::IniStore(QString path) : path_(std::move(path)) {}

bool IniStore::load() {
    groups_.clear();
    error_.clear();
    QFile file(path_);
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
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = unescape(QStringView(line).mid(1, line.size() - 2));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = unescape(QStringView(line).left(eq).trimmed());
        const QString value = unescape(QStringView(line).mid(eq + 1).trimmed());
        setValue(current, key, value);
    }
}

QByteArray IniStore::serialize() const {
    QString out;
    // [General] first, as the key's own values come before its sub-keys.
    QList<const Group*> ordered;
    if (const Group* general = findGroup(kGeneral)) ordered << general;
    for (const Group& g : groups_)
        if (&g != findGroup(kGeneral)) ordered << &g;
    for (const Group* g : ordered) {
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
    const auto it = g->index.constFind(fold(key));
    if (it == g->index.constEnd()) return std::nullopt;
    return g->entries.at(*it).value;
}

void IniStore::setValue(QStringView groupName, QStringView key, const QString& value) {
    Group& g = group(groupName);
    const QString folded = fold(key);
    const auto it = g.index.constFind(folded);
    if (it != g.index.constEnd()) {
        g.entries[*it].value = value;
        return;
    }
    g.index.insert(folded, g.entries.size());
    g.entries.append({key.toString(), value});
}

bool IniStore::remove(QStringView groupName, QStringView key) {
    Group* g = findGroup(groupName);
    if (!g) return false;
    const auto it = g->index.constFind(fold(key));
    if (it == g->index.constEnd()) return false;
    g->entries.removeAt(*it);
    g->index.clear();
    for (qsizetype i = 0; i < g->entries.size(); ++i)
        g->index.insert(fold(g->entries[i].key), i);
    return true;
}

void IniStore::removeGroup(QStringView name) {
    const QString prefix = fold(name) + QLatin1Char('/');
    groups_.removeIf([&](const Group& g) {
        const QString folded = fold(g.name);
        return folded == fold(name) || folded.startsWith(prefix);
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

IniStore::Group* IniStore::findGroup(QStringView name) {
    return const_cast<Group*>(std::as_const(*this).findGroup(name));
}

const IniStore::Group* IniStore::findGroup(QStringView name) const {
    for (const Group& g : groups_)
        if (QStringView(g.name).compare(name, Qt::CaseInsensitive) == 0) return &g;
    return nullptr;
}

IniStore::Group& IniStore::group(QStringView name) {
    if (Group* g = findGroup(name)) return *g;
    groups_.append({name.toString(), {}, {}});
    return groups_.last();
}

}  // namespace vantrel
