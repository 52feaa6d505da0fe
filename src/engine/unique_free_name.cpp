#include "engine/unique_free_name.h"

#include <QFileInfo>

namespace vantrel {

namespace {

// "base(12)" -> "base"; anything else unchanged.
QString withoutCounter(const QString& base) {
    if (!base.endsWith(QLatin1Char(')'))) return base;
    const qsizetype open = base.lastIndexOf(QLatin1Char('('));
    // "(5)" alone is a name, not a counter: taking it away would leave a hidden file.
    if (open <= 0) return base;
    bool ok = false;
    const qint64 n = QStringView(base).mid(open + 1, base.size() - open - 2).toLongLong(&ok);
    return ok && n > 0 ? base.left(open) : base;
}

}  // namespace

QString UniqueFreeName(const QString& folder, const QString& wanted, const QString& workExtension) {
    const qsizetype dot = wanted.lastIndexOf(QLatin1Char('.'));
    const QString base = withoutCounter(dot > 0 ? wanted.left(dot) : wanted);
    // A name without extension stays without one: "name." would be another file here.
    const QString extension = dot > 0 ? wanted.mid(dot) : QString();

    QString candidate = base + extension;
    for (int n = 1; NameTaken(folder, candidate, workExtension); ++n)
        candidate = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + extension;
    return candidate;
}

bool NameTaken(const QString& folder, const QString& name, const QString& workExtension) {
    return QFileInfo::exists(folder + name) ||
           (!workExtension.isEmpty() && QFileInfo::exists(folder + name + workExtension));
}

}  // namespace vantrel
