/*
 * Recognises video and mirror services by the host of an address, and reads a video's identifier
 * as its table entry says: from a query parameter or the page's text, from the path, or from what
 * follows "?vidclip=". Entries are tried in table order and the first whose host matches wins. An
 * address TURLRec cannot parse gives an empty host, which matches no service.
 */
#include "capture/video_services.h"

#include <QList>
#include <array>
#include <optional>

#include "protocols/url_rec.h"

namespace vantrel {

namespace {

enum class IdFrom { kQuery, kPathTail, kAfterVidclip };

struct ServiceEntry {
    int number;
    std::u16string_view host;  // the host or a domain it ends with
    // Tried in order; an empty view ends the list, so an entry may have fewer than three.
    std::array<std::u16string_view, 3> parameters;
    IdFrom idFrom;
    bool alsoInPage;  // the parameter may be found in the page's text instead
    std::u16string_view namePrefix;
};

constexpr std::array<ServiceEntry, 7> kServices{{
    {kYouTube, u"youtube.com", {u"video_id", u"vids", u"v"}, IdFrom::kQuery, false, u"YouTube"},
    {kGoogleVideo, u"video.google.com", {u"docid"}, IdFrom::kQuery, false, u"Google-"},
    {kMailRu, u"video.mail.ru", {u"par"}, IdFrom::kQuery, false, u"MailRu"},
    {kMySpace, u"myspace.com", {u"m"}, IdFrom::kQuery, true, u"MySpace"},
    {kRutube, u"rutube.ru", {}, IdFrom::kPathTail, false, u""},
    {kMetacafe, u"metacafe.com", {u"itemid"}, IdFrom::kQuery, true, u"MetaCafe"},
    {kNevercenter, u"nevercenter.com", {}, IdFrom::kAfterVidclip, false, u""},
}};

constexpr std::array<std::u16string_view, 2> kMirrorHosts{u"simtel.net", u"snapstream.com"};

bool hostIs(const QString& host, std::u16string_view domain) {
    const QStringView d(domain);
    return host.compare(d, Qt::CaseInsensitive) == 0 ||
           (host.endsWith(d, Qt::CaseInsensitive) && host.size() > d.size() &&
            host[host.size() - d.size() - 1] == u'.');
}

QString hostOf(const QString& address) {
    TURLRec rec;
    return rec.SetURL(address) ? rec.Host() : QString();
}

}  // namespace

std::optional<QString> parameterValue(QStringView parameters, QStringView name) {
    QString text = parameters.toString();
    text.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
    for (QStringView pair : QStringView(text).split(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        const QStringView key = equals < 0 ? pair : pair.first(equals);
        // Keys are compared trimmed and lowered, so `name` must be lower case. A key without '='
        // gives an empty value, not nullopt.
        if (key.trimmed().toString().toLower() == name)
            return equals < 0 ? QString() : pair.sliced(equals + 1).toString();
    }
    return std::nullopt;
}

VideoService videoServiceOf(const QString& address, QStringView pageText) {
    const QString host = hostOf(address);
    if (host.isEmpty()) return {};
    for (const ServiceEntry& entry : kServices) {
        if (!hostIs(host, entry.host)) continue;
        VideoService service{
            entry.number,
            {},
            QString::fromUtf16(entry.namePrefix.data(), qsizetype(entry.namePrefix.size()))};
        const qsizetype question = address.indexOf(u'?');
        switch (entry.idFrom) {
            case IdFrom::kQuery:
                for (std::u16string_view name : entry.parameters) {
                    // An empty name ends the list, and the first parameter with a value wins; for
                    // YouTube, "video_id" is tried before "vids" and "v".
                    if (name.empty()) break;
                    std::optional<QString> value;
                    if (question >= 0)
                        value = parameterValue(QStringView(address).sliced(question + 1), name);
                    // The page's text is searched only when the address's query gives no value.
                    if (!value && entry.alsoInPage) value = parameterValue(pageText, name);
                    if (value) {
                        service.identifier = *value;
                        break;
                    }
                }
                break;
            case IdFrom::kPathTail: {
                TURLRec rec;
                // mid(1) drops the first character of the path.
                if (rec.SetURL(address)) service.identifier = rec.Path().mid(1);
                break;
            }
            case IdFrom::kAfterVidclip:
                if (const qsizetype at = address.indexOf(QLatin1StringView("?vidclip=")); at >= 0)
                    service.identifier = address.mid(at + 9);
                break;
        }
        return service;
    }
    return {};
}

bool isMirrorService(const QString& address) {
    const QString host = hostOf(address);
    for (std::u16string_view mirror : kMirrorHosts)
        if (!host.isEmpty() && hostIs(host, mirror)) return true;
    return false;
}

}  // namespace vantrel
