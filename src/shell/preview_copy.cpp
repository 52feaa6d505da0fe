#include "shell/preview_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/message_table.h"
#include "common/safe_file_name.h"
#include "engine/download_job.h"
#include "engine/segment_controller.h"

namespace vantrel::PreviewCopy {

bool allowed(const QString& fileName, const QString& allowedTypes) {
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty()) return false;
    const QStringList types = allowedTypes.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& type : types)
        if (type.trimmed().compare(suffix, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/vantrel/preview");
}

QString make(const TDClass& job, const QString& folder, QString* error) {
    // What is there from byte 0 on without a gap.
    qint64 length = job.Completed ? job.FileLength : job.BytesRead;
    if (const SegmentController* controller = job.controllerIfAny(); controller && !job.Completed)
        length = controller->map().FirstMissing(0);
    if (job.FileLength >= 0) length = std::min(length, job.FileLength);
    const QString source = job.Completed ? job.FFolder + job.FName : job.WorkFilePath();
    const QString target =
        folder + QLatin1Char('/') + safeFileName(job.FName, QStringLiteral("preview.dat"));

    auto fail = [&](const QString& path, const QString& reason) {
        if (error) *error = Msg(67) + QLatin1Char(' ') + path + QLatin1Char('\n') + reason;
        return QString();
    };
    if (!QDir().mkpath(folder)) return fail(folder, QStringLiteral("cannot create the folder"));
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return fail(source, in.errorString());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(target, out.errorString());
    QByteArray buffer;
    for (qint64 left = std::max<qint64>(length, 0); left > 0;) {
        buffer = in.read(std::min<qint64>(left, 1 << 20));
        if (buffer.isEmpty()) break;
        if (out.write(buffer) != buffer.size()) return fail(target, out.errorString());
        left -= buffer.size();
    }
    if (!out.flush()) return fail(target, out.errorString());
    return target;
}

void removeAll(const QString& folder) {
    QDir(folder).removeRecursively();
}

}  // namespace vantrel::PreviewCopy
