/*
 * Turns a small finished download into its next step. PostProcessor::postProcess checks
 * examinesFile, classifies the file by name and content type, decodes at most kMaxExaminedBytes
 * with line breaks and NULs turned into blanks, and hands the text to Rules. Rules::run first
 * reads a text that begins with an address as a mirror list, then applies the rule of the file's
 * kind: redirects and video pages, playlists offered as text, NetShow hex addresses or metalink
 * urls. Each address found must be a network address, and a restart or cookie reload is dropped
 * once the download has reached kMaxRestarts restarts.
 */
#include "capture/post_processing.h"

#include "capture/file_type_filter.h"
#include "capture/link_extractor.h"
#include "capture/reference_resolution.h"
#include "capture/text_links.h"
#include "capture/video_services.h"
#include "common/text_decoding.h"
#include "platform/character_classes.h"
#include "protocols/protocol.h"

namespace vantrel {

namespace {

// The kinds a download can be taken for; a download that matches no name or type rule in classify
// is a kPage.
enum class Kind { kMetalink, kSmil, kNetShow, kMediaPlaylist, kSimplePlaylist, kPage };

// examinesFile reads any non-empty file below this many bytes, whatever its type.
constexpr qint64 kSmallFile = 10240;
// A mirror service's page is examined below this size even when bytesRead is 0 or the page is not
// text.
constexpr qint64 kMirrorPage = 102400;
// A page no rule explains is offered for its links only while it is this small.
constexpr qint64 kSmallPage = 4098;

// Case-insensitive substring test that returns true at the first part that matches, and false for
// an empty list.
bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (text.contains(QLatin1StringView(part), Qt::CaseInsensitive)) return true;
    return false;
}

// Case-sensitive: callers pass a name that is already lower case.
bool endsWithAny(const QString& name, std::initializer_list<const char*> suffixes) {
    for (const char* suffix : suffixes)
        if (name.endsWith(QLatin1StringView(suffix))) return true;
    return false;
}

// Checks run in this order and the first match wins. A ".smil" or ".smi" name counts only with one
// of the listed types, unless the type itself names SMIL. Playlist types match as substrings, but
// the two simple-playlist types must equal the whole type.
Kind classify(const FinishedDownload& download) {
    const QString name = download.fileName.toLower();
    const QString& type = download.contentType;
    if (name.endsWith(QLatin1StringView(".metalink"))) return Kind::kMetalink;
    if ((endsWithAny(name, {".smil", ".smi"}) &&
         containsAny(type, {"application/octet-stream", "application/vnd.rn-rmadriver",
                            "application/vnd.rn-realtext", "real"})) ||
        containsAny(type, {"application/smil"}))
        return Kind::kSmil;
    if (name.endsWith(QLatin1StringView(".nsc"))) return Kind::kNetShow;
    if (endsWithAny(name, {".asx", ".ram", ".rm"}) ||
        containsAny(type, {"video/x-ms-asf", "audio/x-pn-realaudio", "application/x-pn-realaudio",
                           "audio/x-ms-wax", "video/x-ms-wvx", "video/x-ms-wmv", "video/x-wvx"}))
        return Kind::kMediaPlaylist;
    if (endsWithAny(name, {".m3u", ".rpm"}) ||
        type.compare(QLatin1StringView("video/quicktime"), Qt::CaseInsensitive) == 0 ||
        type.compare(QLatin1StringView("audio/x-mpegurl"), Qt::CaseInsensitive) == 0)
        return Kind::kSimplePlaylist;
    return Kind::kPage;
}

// Addresses a server may send the program to: every scheme it downloads from but local files.
bool isNetworkAddress(const QString& address) {
    // Empty for text without a recognised scheme, so relative or bare text is rejected along with
    // file addresses.
    const auto protocol = protocolOfAddress(address);
    return protocol && *protocol != kFILE;
}

// The value after `marker` in `text` (from `from` on), up to a quote, blank or ">".
QString valueAfter(const QString& text, QLatin1StringView marker, qsizetype from = 0) {
    // Only the first case-insensitive match at or after `from` is used, and the result is empty
    // when there is no match.
    const qsizetype at = text.indexOf(marker, from, Qt::CaseInsensitive);
    if (at < 0) return {};
    // Leading quotes and blanks are skipped, so `src= "a.flv"` and `src='a.flv'` both give a.flv.
    qsizetype start = at + marker.size();
    while (start < text.size() &&
           (text[start] == u'"' || text[start] == u'\'' || text[start] == u' '))
        ++start;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'"' && text[end] != u'\'' && text[end] != u' ' &&
           text[end] != u'>')
        ++end;
    return text.sliced(start, end - start);
}

// Applies the rules of one download's kind to its decoded text; results that ask for a new fetch
// are built by use or restart.
class Rules {
public:
    Rules(const FinishedDownload& download, QString text, const FileTypeFilter& filter)
        : download_(download), text_(std::move(text)), filter_(filter) {}

    PostProcessing run(Kind kind) {
        // Any kind but a simple playlist whose text starts with an address is read as a list of
        // mirrors, and relative links in it resolve against the download's folder.
        if (kind != Kind::kSimplePlaylist && beginsWithAddress(text_)) {
            // A list of addresses: the download's mirrors.
            const qsizetype slash =
                std::max(download_.address.lastIndexOf(u'/'), download_.address.lastIndexOf(u'\\'));
            QStringList found;
            for (const ExtractedLink& link : extractLinks(text_, download_.address.left(slash + 1)))
                if (isNetworkAddress(link.address)) found << link.address;
            // The first mirror is used and all of them become alternates; if none is a network
            // address, the kind's own rule still runs.
            if (!found.isEmpty()) return restart(found, found.first());
        }
        switch (kind) {
            case Kind::kPage:
                return page();
            case Kind::kSimplePlaylist:
            case Kind::kMediaPlaylist:
            case Kind::kSmil:
                return takeText();
            case Kind::kNetShow:
                return netShow();
            case Kind::kMetalink:
                return metalink();
        }
        // Reached only if `kind` holds a value outside the enum.
        return {};
    }

private:
    // Rules are tried in order and the first that gives a result wins: video service, meta
    // refresh, a src= whose type passes, a redirect page's href, a cookie reload, a 401 page, and
    // finally a small page offered as text.
    PostProcessing page() {
        if (auto video = videoRule()) return *video;
        // Absolute values are kept as written and others are resolved against the download's
        // address. A result that is not a network address, or that equals the download's own
        // address ignoring case, is refused, so a page cannot lead straight back to itself.
        const auto newAddress = [this](const QString& value) -> std::optional<QString> {
            if (value.isEmpty()) return std::nullopt;
            const QString address =
                protocolOfAddress(value) ? value : resolveReference(download_.address, value);
            if (!isNetworkAddress(address) ||
                address.compare(download_.address, Qt::CaseInsensitive) == 0)
                return std::nullopt;
            return address;
        };
        // A meta refresh.
        const qsizetype meta =
            text_.indexOf(QLatin1StringView("http-equiv=refresh content="), 0, Qt::CaseInsensitive);
        qsizetype refresh = meta;
        if (refresh < 0) {
            for (qsizetype at = 0;
                 (at = text_.indexOf(QLatin1StringView("<meta "), at, Qt::CaseInsensitive)) >= 0;
                 ++at) {
                const qsizetype end = text_.indexOf(u'>', at);
                const QString tag = text_.mid(at, end < 0 ? -1 : end - at);
                if (tag.contains(QLatin1StringView("refresh"), Qt::CaseInsensitive) &&
                    tag.contains(QLatin1StringView("content="), Qt::CaseInsensitive)) {
                    refresh = at;
                    break;
                }
            }
        }
        // url= is searched from the refresh tag onward, so it may be found in a later tag. When it
        // gives no new address, the later rules still run.
        if (refresh >= 0) {
            if (auto address = newAddress(valueAfter(text_, QLatin1StringView("url="), refresh)))
                return use(*address);
        }
        // A frame or an embedded object with the file.
        for (qsizetype at = 0;
             (at = text_.indexOf(QLatin1StringView("src="), at, Qt::CaseInsensitive)) >= 0; ++at) {
            const QString value = valueAfter(text_, QLatin1StringView("src="), at);
            if (auto address = newAddress(value); address && filter_.passes(*address))
                return use(*address);
        }
        // Only the first href= in the whole text is tried.
        if (containsAny(text_, {"301 moved permanently", "302 found"})) {
            if (auto address = newAddress(valueAfter(text_, QLatin1StringView("href="))))
                return use(*address);
        }
        // Needs the program's cookie setting, a cookie from the last response, and both markers of
        // a self-reloading page.
        if (download_.reloadWithCookie && !download_.setCookie.isEmpty() &&
            containsAny(text_, {"document.location.reload"}) &&
            containsAny(text_, {"<body onload="})) {
            PostProcessing result;
            result.action = PostProcessing::Action::kReloadWithCookie;
            result.cookie = download_.setCookie;
            return result;
        }
        // Applies only when the last response named a realm to log in to.
        if (containsAny(text_, {"<title>401 "}) && !download_.realm.isEmpty()) {
            PostProcessing result;
            result.action = PostProcessing::Action::kAuthenticate;
            result.realm = download_.realm;
            return result;
        }
        // A page below kSmallPage bytes is offered for its links, and a larger one is left as it
        // is.
        if (download_.bytesRead < kSmallPage) return takeText();
        return {};
    }

    // Returns nullopt when the address belongs to no known service, or when the service's rule
    // finds no address, so page() goes on with its other rules.
    std::optional<PostProcessing> videoRule() {
        const VideoService service = videoServiceOf(download_.address, text_);
        if (service.number == kNoService) return std::nullopt;
        QString name;
        // A name "prefix-identifier.flv" is given only when the download has none and both parts
        // are known; for example, prefix "YouTube" and identifier "abc" give "YouTube-abc.flv".
        if (download_.fileName.isEmpty() && !service.namePrefix.isEmpty() &&
            !service.identifier.isEmpty())
            name = service.namePrefix + u'-' + service.identifier + QStringLiteral(".flv");
        std::optional<PostProcessing> result;
        if (service.number == kYouTube) {
            // "fmt_url_map": format|address entries, separated by ",".
            const QString map = valueAfter(text_, QLatin1StringView("fmt_url_map="));
            QStringList found;
            for (const QString& entry : map.split(u',', Qt::SkipEmptyParts)) {
                const QString address = entry.section(u'|', 1);
                if (isNetworkAddress(address)) found << address;
            }
            if (!found.isEmpty()) result = restart(found, found.first());
        } else if (service.number == kMetacafe && !service.identifier.isEmpty()) {
            // The address runs back from "<identifier>.flv" to the nearest earlier "http:". For
            // example, identifier "42" found at 100 with "http:" at 60 takes 100+2+4-60 = 46
            // characters from 60, where 4 is the length of ".flv".
            const qsizetype flv = text_.indexOf(service.identifier + QStringLiteral(".flv"));
            const qsizetype http =
                flv < 0 ? -1 : text_.lastIndexOf(QLatin1StringView("http:"), flv);
            if (http >= 0) {
                QString address = text_.mid(http, flv + service.identifier.size() + 4 - http);
                const QString folder = valueAfter(text_, QLatin1StringView("videocdnurl="));
                // When the page names a videocdnurl with a scheme, only the file name is kept and
                // joined to that folder with exactly one slash.
                if (protocolOfAddress(folder))
                    address = folder + (folder.endsWith(u'/') ? QString() : QStringLiteral("/")) +
                              address.section(u'/', -1);
                if (isNetworkAddress(address)) result = use(address);
            }
        } else if (service.number == kNevercenter) {
            const qsizetype embed =
                text_.indexOf(QLatin1StringView("<embed"), 0, Qt::CaseInsensitive);
            const QString source =
                embed < 0 ? QString() : valueAfter(text_, QLatin1StringView("src="), embed);
            // 9 is the length of "?vidclip="; the embed's src replaces everything after it in the
            // download's address.
            const qsizetype at = download_.address.indexOf(QLatin1StringView("?vidclip="));
            if (!source.isEmpty() && at >= 0) {
                const QString address = download_.address.left(at + 9) + source;
                if (address.compare(download_.address, Qt::CaseInsensitive) != 0)
                    result = use(address);
            }
        }
        if (!result) return std::nullopt;
        // When the download already has a name, `name` stays empty here.
        result->fileName = name;
        return result;
    }

    // Each "unicast url=" is followed by hex digits. An even count of at least 10 is turned into
    // bytes, read as UTF-16 in the machine's byte order when the second byte is 0 and as Latin-1
    // otherwise, then stripped of NULs and surrounding blanks.
    PostProcessing netShow() {
        QStringList found;
        for (qsizetype at = 0; (at = text_.indexOf(QLatin1StringView("unicast url="), at,
                                                   Qt::CaseInsensitive)) >= 0;) {
            // 12 is the length of "unicast url=".
            at += 12;
            qsizetype end = at;
            while (end < text_.size() && hexDigitValue(text_[end].unicode()) >= 0)
                ++end;
            // An odd trailing digit is dropped, so 11 digits give 10.
            const qsizetype digits = (end - at) & ~qsizetype(1);
            // The search goes on from just after the marker.
            if (digits < 10) continue;
            const QByteArray bytes = QByteArray::fromHex(text_.sliced(at, digits).toLatin1());
            const QString address =
                bytes.size() > 1 && bytes[1] == 0
                    ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                         bytes.size() / 2)
                    : QString::fromLatin1(bytes);
            const QString trimmed = QString(address).remove(QChar(0)).trimmed();
            if (isNetworkAddress(trimmed)) found << trimmed;
            at = end;
        }
        if (found.isEmpty()) return {};
        return restart(found, found.first());
    }

    // Only a text that starts with "<?xml" after blanks is read. Each <url ...>address</url>
    // holding a network address is collected, and the first whose location= equals the language's
    // country is used instead of the first found.
    PostProcessing metalink() {
        if (!text_.trimmed().startsWith(QLatin1StringView("<?xml"))) return {};
        QStringList found;
        QString preferred;
        for (qsizetype at = 0;
             (at = text_.indexOf(QLatin1StringView("<url"), at, Qt::CaseInsensitive)) >= 0;) {
            const qsizetype close = text_.indexOf(u'>', at);
            const qsizetype end =
                text_.indexOf(QLatin1StringView("</url"), close, Qt::CaseInsensitive);
            // A tag without a '>' or a closing "</url" ends the scan, and the urls read before it
            // are kept.
            if (close < 0 || end < 0) break;
            const QString address = text_.sliced(close + 1, end - close - 1).trimmed();
            const QString location =
                valueAfter(text_.sliced(at, close - at), QLatin1StringView("location="));
            if (isNetworkAddress(address)) {
                found << address;
                if (preferred.isEmpty() && !download_.languageCountry.isEmpty() &&
                    location.compare(download_.languageCountry, Qt::CaseInsensitive) == 0)
                    preferred = address;
            }
            at = end;
        }
        if (found.isEmpty()) return {};
        return restart(found, preferred.isEmpty() ? found.first() : preferred);
    }

    // Hands on the whole decoded text, with the download's address as its referer.
    PostProcessing takeText() {
        PostProcessing result;
        result.action = PostProcessing::Action::kTakeText;
        result.text = text_;
        result.referer = download_.address;
        return result;
    }

    // A single address that is also the only alternate.
    PostProcessing use(const QString& address) { return restart({address}, address); }

    // `alternates` replaces the download's alternate addresses.
    PostProcessing restart(const QStringList& alternates, const QString& address) {
        PostProcessing result;
        result.action = PostProcessing::Action::kRestart;
        result.alternates = alternates;
        result.use = address;
        return result;
    }

    const FinishedDownload& download_;
    QString text_;
    const FileTypeFilter& filter_;
};

}  // namespace

// A file is examined when it is non-empty and below kSmallFile, non-empty text below
// kMaxExaminedBytes, a mirror service's page below kMirrorPage, or from YouTube at any size.
bool PostProcessor::examinesFile(const FinishedDownload& download) {
    const qint64 size = download.bytesRead;
    if (size > 0 && size < kSmallFile) return true;
    if (size > 0 && size < kMaxExaminedBytes && download.textContent) return true;
    if (size < kMirrorPage && isMirrorService(download.address)) return true;
    return videoServiceOf(download.address).number == kYouTube;
}

PostProcessing PostProcessor::postProcess(const FinishedDownload& download,
                                          const QByteArray& contents) const {
    // A file that is not examined, or a non-text file that no name or type rule matches, stays as
    // it is.
    if (!examinesFile(download)) return {};
    const Kind kind = classify(download);
    if (kind == Kind::kPage && !download.textContent) return {};
    // Line breaks and NULs become blanks so that the rules match across lines and valueAfter stops
    // at them.
    QString text = decodeUtf8OrLatin1(contents.left(kMaxExaminedBytes));
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n' || c == QChar(0)) c = u' ';
    PostProcessing result = Rules(download, std::move(text), filter_).run(kind);
    const bool fetchesAgain = result.action == PostProcessing::Action::kRestart ||
                              result.action == PostProcessing::Action::kReloadWithCookie;
    // A restart or reload past kMaxRestarts becomes kNone, while offering text and asking for a
    // login are still returned.
    if (fetchesAgain && download.restarts >= kMaxRestarts) return {};
    return result;
}

}  // namespace vantrel
