#include "protocols/link_file_name.h"

#include <algorithm>

#include "common/safe_file_name.h"
#include "protocols/percent_coding.h"

namespace vantrel {

QString LinkFileName(const QString& address, bool decode) {
    QString text = address;
    if (decode) {
        QString decoded = percentDecodeText(address);
        if (!decoded.trimmed().isEmpty()) text = std::move(decoded);
    }

    // Everything up to and including each "//" goes: the scheme, and the address inside
    // another one ('http://a/get?u=http://b/f.zip').
    int cuts = 0;
    qsizetype start = 0;
    for (qsizetype at; (at = text.indexOf(u"//", start)) >= 0; ++cuts)
        start = at + 2;
    text.remove(0, start);

    if (const qsizetype query = text.indexOf(u'?'); query >= 0) text.truncate(query);
    // A "#" followed by a dot is more likely part of the name than a fragment.
    if (const qsizetype hash = text.indexOf(u'#'); hash >= 0 && text.indexOf(u'.', hash) < 0)
        text.truncate(hash);

    const qsizetype separator = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    QString name = separator >= 0 ? text.sliced(separator + 1) : QString();
    if (name.isEmpty() && text.contains(u'.')) name = text;
    name.replace(u':', QLatin1String("_3A"));

    name = safeFileName(name);
    if (name.isEmpty() && cuts > 1) name = QStringLiteral("download.dat");
    return name;
}

}  // namespace vantrel
