/*
 * Resolves a page reference against a base address in three steps. split cuts both into scheme,
 * authority, path and query and drops the fragment. resolveReference then takes each part from the
 * reference or the base, and merge and removeDotSegments build the path. The work is done on views
 * of the given text, and only the resulting parts are copied.
 */
#include "capture/reference_resolution.h"

namespace vantrel {

namespace {

// The five parts of RFC 3986, appendix B. An absent part is a null view, an empty one is not.
struct UriParts {
    QStringView scheme, authority, path, query;
    // The flags tell an empty authority or query, as in "//" or a bare "?", from an absent one.
    bool hasAuthority = false, hasQuery = false;
};

UriParts split(QStringView text) {
    UriParts parts;
    if (const qsizetype hash = text.indexOf(u'#'); hash >= 0) text = text.first(hash);
    const qsizetype colon = text.indexOf(u':');
    // A colon ends a scheme only if it is not first and no '/' or '?' comes before it, so "a/b:c"
    // has no scheme.
    if (colon > 0 && text.first(colon).indexOf(u'/') < 0 && text.first(colon).indexOf(u'?') < 0) {
        parts.scheme = text.first(colon);
        text = text.sliced(colon + 1);
    }
    if (text.startsWith(u"//")) {
        text = text.sliced(2);
        qsizetype end = 0;
        while (end < text.size() && text[end] != u'/' && text[end] != u'?')
            ++end;
        parts.authority = text.first(end);
        parts.hasAuthority = true;
        text = text.sliced(end);
    }
    if (const qsizetype question = text.indexOf(u'?'); question >= 0) {
        parts.query = text.sliced(question + 1);
        parts.hasQuery = true;
        text = text.first(question);
    }
    parts.path = text;
    return parts;
}

// RFC 3986, 5.2.4.
QString removeDotSegments(QStringView input) {
    QString output;
    output.reserve(input.size());
    while (!input.isEmpty()) {
        if (input.startsWith(u"../")) {
            input = input.sliced(3);
        } else if (input.startsWith(u"./")) {
            input = input.sliced(2);
        } else if (input.startsWith(u"/./")) {
            input = input.sliced(2);
        } else if (input == u"/.") {
            input = u"/";
        } else if (input.startsWith(u"/../") || input == u"/..") {
            // The last output segment is removed with its slash; for example, output "/a/b" with
            // "/../c" left becomes "/a", then "/a/c".
            input = input.size() == 3 ? QStringView(u"/") : input.sliced(3);
            const qsizetype last = output.lastIndexOf(u'/');
            output.truncate(last < 0 ? 0 : last);
        } else if (input == u"." || input == u"..") {
            input = {};
        } else {
            // Moves one segment, with its leading slash, to the output.
            qsizetype end = input.indexOf(u'/', input.startsWith(u'/') ? 1 : 0);
            if (end < 0) end = input.size();
            output += input.first(end);
            input = input.sliced(end);
        }
    }
    return output;
}

// RFC 3986, 5.2.3.
QString merge(const UriParts& base, QStringView referencePath) {
    if (base.hasAuthority && base.path.isEmpty()) return u'/' + referencePath.toString();
    const qsizetype last = base.path.lastIndexOf(u'/');
    // Everything after the base path's last slash is replaced, so "/a/b.html" and "c.png" give
    // "/a/c.png". With no slash, the reference path stands alone.
    return base.path.first(last + 1).toString() + referencePath.toString();
}

}  // namespace

QString resolveReference(QStringView base, QStringView reference) {
    const UriParts b = split(base);
    const UriParts r = split(reference);

    QString authority, path, query;
    bool hasQuery = false;
    if (r.hasAuthority) {
        authority = r.authority.toString();
        path = removeDotSegments(r.path);
        query = r.query.toString();
        hasQuery = r.hasQuery;
    } else {
        authority = b.authority.toString();
        if (r.path.isEmpty()) {
            path = b.path.toString();
            // An empty reference path keeps the base path, and also the base query unless it has
            // its own: "?q" on "/a?p" gives "/a?q".
            query = (r.hasQuery ? r.query : b.query).toString();
            hasQuery = r.hasQuery || b.hasQuery;
        } else {
            path =
                removeDotSegments(r.path.startsWith(u'/') ? r.path.toString() : merge(b, r.path));
            query = r.query.toString();
            hasQuery = r.hasQuery;
        }
    }
    if (path.isEmpty()) path = QStringLiteral("/");
    // The result always takes the base's scheme, even when the reference has its own authority.
    QString result = b.scheme.toString() + QStringLiteral("://") + authority + path;
    if (hasQuery) result += u'?' + query;
    return result;
}

}  // namespace vantrel
