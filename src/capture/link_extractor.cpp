#include "capture/link_extractor.h"

#include <QHash>
#include <algorithm>
#include <optional>

#include "capture/html_text.h"
#include "capture/reference_resolution.h"
#include "protocols/protocol.h"

namespace vantrel {

namespace {

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == QChar(0);
}

// What may end an address written out in a text.
bool endsPlainAddress(QChar c) {
    if (c == QChar(1) || c == QChar(0x1B)) return false;
    return c.unicode() <= u' ' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' ||
           (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

// Letters as the older code page knew them (every character from U+00C0 on) and digits.
bool isLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
           u >= 0xC0;
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// `text` at `at` starts with `word` (ASCII, lower case) in any case. A plain loop: this runs
// at most characters of a page, where a general case-insensitive compare costs too much.
bool startsWithAt(QStringView text, qsizetype at, QLatin1StringView word) {
    if (at + word.size() > text.size()) return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = text[at + i].unicode();
        if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
        if (c != word[i].unicode()) return false;
    }
    return true;
}

enum class AttributeKind { kHref, kSrc };

struct Attribute {
    AttributeKind kind;
    qsizetype valueStart;  // the first character after "=" and the blanks after it
};

// The attribute named `name` whose name starts at `at` (after a blank): where its value
// starts, or -1 when the text there is no such attribute.
qsizetype valueOf(QStringView text, qsizetype at, QLatin1StringView name) {
    if (!startsWithAt(text, at, name)) return -1;
    qsizetype i = at + name.size();
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (i >= text.size() || text[i] != u'=') return -1;
    ++i;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

std::optional<Attribute> attributeAt(QStringView text, qsizetype at) {
    if (at == 0 || !isSpace(text[at - 1])) return std::nullopt;
    const char16_t first = text[at].toLower().unicode();
    if (first == u'h') {
        if (const qsizetype value = valueOf(text, at, QLatin1StringView("href")); value >= 0)
            return Attribute{AttributeKind::kHref, value};
    } else if (first == u's') {
        if (const qsizetype value = valueOf(text, at, QLatin1StringView("src")); value >= 0)
            return Attribute{AttributeKind::kSrc, value};
    }
    return std::nullopt;
}

struct Value {
    qsizetype start = 0, end = 0;  // the value's characters
    qsizetype next = 0;            // where the scan goes on
};

// A value quoted with " or ', or bare up to a blank or ">"; a line break ends any value.
Value readValue(QStringView text, qsizetype at) {
    if (at >= text.size()) return {at, at, at};
    const QChar quote = text[at];
    if (quote == u'"' || quote == u'\'') {
        qsizetype end = at + 1;
        while (end < text.size() && text[end] != quote && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        return {at + 1, end, end < text.size() && text[end] == quote ? end + 1 : end};
    }
    qsizetype end = at;
    while (end < text.size() && !isSpace(text[end]) && text[end] != u'>')
        ++end;
    return {at, end, end};
}

// The next attribute "href=" or "src=" starts right after the blank at `at`.
bool attributeFollows(QStringView text, qsizetype at) {
    return isSpace(text[at]) && at + 1 < text.size() && attributeAt(text, at + 1).has_value();
}

// Where the tag that holds the value ending at `from` closes (its ">"), or -1 when another
// tag, another link or the end of the text comes first.
qsizetype tagEnd(QStringView text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'>') return i;
        if (text[i] == u'<' || attributeFollows(text, i)) return -1;
    }
    return -1;
}

// Where a link's text ends: at "</a>", the next link or image ("<a ", "<img "), the next
// "src=" or "href=", or the end of the text.
qsizetype linkTextEnd(QStringView text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'<') {
            if (startsWithAt(text, i, QLatin1StringView("</a>"))) return i;
            if (startsWithAt(text, i, QLatin1StringView("<a")) && i + 2 < text.size() &&
                isSpace(text[i + 2]))
                return i;
            if (startsWithAt(text, i, QLatin1StringView("<img")) && i + 4 < text.size() &&
                isSpace(text[i + 4]))
                return i;
        } else if (attributeFollows(text, i)) {
            return i;
        }
    }
    return text.size();
}

// The "alt" of the image whose "src" value ends at `from`, searched up to the end of its tag.
QString altText(QStringView text, qsizetype from) {
    for (qsizetype i = from; i < text.size() && text[i] != u'>' && text[i] != u'<'; ++i) {
        if (!isSpace(text[i]) || i + 1 >= text.size()) continue;
        if (attributeAt(text, i + 1)) break;
        const qsizetype at = valueOf(text, i + 1, QLatin1StringView("alt"));
        if (at < 0) continue;
        const Value value = readValue(text, at);
        return htmlToText(text.sliced(value.start, value.end - value.start)).trimmed();
    }
    return {};
}

// An attribute value as the address it names; empty when it names none the program takes.
QString completeAddress(QStringView raw, const QString& base, bool haveBase) {
    QString value = decodeAttributeReferences(raw);
    // Browsers strip blanks and control characters around a value, and read "\" as "/".
    qsizetype first = 0, last = value.size();
    while (first < last && value[first].unicode() <= u' ')
        ++first;
    while (last > first &&
           (value[last - 1].unicode() <= u' ' ||
            (value[last - 1].unicode() >= 0x7F && value[last - 1].unicode() <= 0x9F)))
        --last;
    value = value.sliced(first, last - first);
    if (value.isEmpty() || value.startsWith(u'#')) return {};  // the page itself
    if (protocolOfAddress(value)) return value;
    value.replace(u'\\', u'/');
    if (value.contains(QLatin1StringView("://")) || !haveBase) return {};
    // A value such as "javascript:go()" has no "//": it is read as a path on the page's
    // server, never as an address of its own.
    const qsizetype colon = value.indexOf(u':');
    if (colon >= 0) {
        const qsizetype separator = value.indexOf(u'/');
        const qsizetype question = value.indexOf(u'?');
        if ((separator < 0 || colon < separator) && (question < 0 || colon < question))
            value.prepend(QLatin1StringView("./"));
    }
    return resolveReference(base, value);
}

class Extractor {
public:
    Extractor(QStringView text, const QString& base)
        : text_(text), base_(base), haveBase_(protocolOfAddress(base).has_value()) {}

    QList<ExtractedLink> run() {
        qsizetype skipPlainBefore = 0;
        QList<ExtractedLink> plain;
        for (qsizetype i = 1; i < text_.size();) {
            if (const auto attribute = attributeAt(text_, i)) {
                const Value value = readValue(text_, attribute->valueStart);
                takeAttribute(*attribute, value);
                i = skipPlainBefore = std::max(value.next, i + 1);
                continue;
            }
            if (text_[i] == u':' && startsWithAt(text_, i, QLatin1StringView("://"))) {
                if (const qsizetype end = plainAddress(i, skipPlainBefore, plain); end > i) {
                    i = end;
                    continue;
                }
            }
            ++i;
        }
        for (ExtractedLink& link : plain)
            add(std::move(link.address), link.text);
        return std::move(links_);
    }

private:
    void takeAttribute(const Attribute& attribute, const Value& value) {
        QString address =
            completeAddress(text_.sliced(value.start, value.end - value.start), base_, haveBase_);
        if (address.isEmpty()) return;
        const auto known = index_.constFind(address);
        if (known != index_.cend() && !links_[*known].text.isEmpty()) return;

        QString text;
        if (attribute.kind == AttributeKind::kSrc) {
            text = altText(text_, value.next);
        } else if (const qsizetype close = tagEnd(text_, value.next); close >= 0) {
            const qsizetype end = linkTextEnd(text_, close + 1);
            text = htmlToText(text_.sliced(close + 1, end - close - 1)).trimmed();
        }
        if (known != index_.cend()) {
            links_[*known].text = std::move(text);
        } else {
            append(std::move(address), std::move(text));
        }
    }

    // An address written out in the text whose "://" is at `colon`; returns where it ends
    // (or `colon` when there is none). Addresses inside a value already read are skipped.
    qsizetype plainAddress(qsizetype colon, qsizetype notBefore, QList<ExtractedLink>& found) {
        qsizetype start = colon;
        while (start > notBefore && colon - start < 5 && isAsciiLetter(text_[start - 1]))
            --start;
        // The longest scheme name that ends right before "://".
        const ProtocolScheme* scheme = nullptr;
        for (; start < colon; ++start) {
            scheme = schemeCalled(text_.sliced(start, colon - start));
            if (scheme && scheme->inAddresses) break;
            scheme = nullptr;
        }
        if (!scheme) return colon;
        qsizetype end = colon + 3;
        while (end < text_.size() && !endsPlainAddress(text_[end]))
            ++end;
        qsizetype last = end;
        while (last > colon + 3 && !isLetterOrDigit(text_[last - 1]))
            --last;
        if (last == colon + 3) return end;
        QString address = decodeAttributeReferences(text_.sliced(start, last - start));
        found.append({address, address});
        return end;
    }

    void add(QString address, QString text) {
        if (!index_.contains(address)) append(std::move(address), std::move(text));
    }

    // A link known not to be listed yet.
    void append(QString address, QString text) {
        index_.insert(address, links_.size());
        links_.append({std::move(address), std::move(text)});
    }

    QStringView text_;
    const QString& base_;
    bool haveBase_;
    QList<ExtractedLink> links_;
    QHash<QString, qsizetype> index_;
};

}  // namespace

QList<ExtractedLink> extractLinks(QStringView text, const QString& base) {
    return Extractor(text, base).run();
}

}  // namespace vantrel
