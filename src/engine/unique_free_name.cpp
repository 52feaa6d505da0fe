#include "engine/unique_free_name.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <cerrno>

#include "platform/regular_file.h"
#include "platform/system_io.h"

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

// The candidates of the free-name rule, from the wanted name on.
class Candidates {
public:
    explicit Candidates(const QString& wanted) {
        const qsizetype dot = wanted.lastIndexOf(QLatin1Char('.'));
        base_ = withoutCounter(dot > 0 ? wanted.left(dot) : wanted);
        // A name without extension stays without one: "name." would be another file here.
        extension_ = dot > 0 ? wanted.mid(dot) : QString();
    }
    QString next() {
        const int n = n_++;
        return n == 0
                   ? base_ + extension_
                   : base_ + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + extension_;
    }

private:
    QString base_;
    QString extension_;
    int n_ = 0;
};

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

QString UniqueFreeName(const QString& folder, const QString& wanted, const QString& workExtension) {
    Candidates candidates(wanted);
    QString candidate = candidates.next();
    while (NameTaken(folder, candidate, workExtension))
        candidate = candidates.next();
    return candidate;
}

QString ClaimUniqueFreeName(const QString& folder, const QString& wanted,
                            const QString& workExtension) {
    Candidates candidates(wanted);
    for (;;) {
        const QString candidate = candidates.next();
        if (exists(folder + candidate)) continue;
        const RegularFile work =
            openRegularFile(folder + candidate + workExtension, O_RDWR, Creation::kCreateNew);
        const UniqueFd claimed(work.fd);
        if (work.error != EEXIST) return candidate;
    }
}

bool NameTaken(const QString& folder, const QString& name, const QString& workExtension) {
    return exists(folder + name) ||
           (!workExtension.isEmpty() && exists(folder + name + workExtension));
}

}  // namespace vantrel
