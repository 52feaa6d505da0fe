#include "common/secret_file.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "common/program_log.h"
#include "platform/atomic_file.h"
#include "platform/character_classes.h"

namespace vantrel {

namespace {

// Far more than any number of passwords; a bigger file is not ours to parse.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
constexpr char kHeader[] = "# Vantrel secrets: key=secret, both percent-encoded UTF-8\n";

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Only what toPercentEncoding() writes is accepted, so a line damaged in any way is noticed
// rather than decoded into a wrong secret.
std::optional<QString> decode(const QByteArray& encoded) {
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (isUnreserved(encoded[i])) continue;
        if (encoded[i] != '%' || i + 2 >= encoded.size() || hexDigitValue(encoded[i + 1]) < 0 ||
            hexDigitValue(encoded[i + 2]) < 0)
            return std::nullopt;
        i += 2;
    }
    // A leading byte-order mark belongs to the secret, so the decoder must keep it.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(QByteArray::fromPercentEncoding(encoded));
    if (utf8.hasError()) return std::nullopt;
    return text;
}

// A file left readable by others (copied in, or written by another tool) is closed at once.
void narrowMode(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
}

bool logFailure(const QString& reason) {
    WriteProgramLog(QStringLiteral("Secret file: ") + reason);
    return false;
}

}  // namespace

SecretFile::SecretFile(QString path) : path_(std::move(path)) {}

std::optional<QString> SecretFile::read(const QString& key) {
    QMutexLocker lock(&mutex_);
    Secrets secrets;
    if (!load(&secrets)) return std::nullopt;
    const auto it = secrets.constFind(key);
    if (it == secrets.cend()) return std::nullopt;
    return *it;
}

bool SecretFile::write(const QString& key, const QString& secret) {
    if (secret.isEmpty()) return remove(key);
    QMutexLocker lock(&mutex_);
    Secrets secrets;
    if (!load(&secrets)) return false;
    secrets.insert(key, secret);
    return save(secrets);
}

bool SecretFile::remove(const QString& key) {
    QMutexLocker lock(&mutex_);
    Secrets secrets;
    if (!load(&secrets)) return false;
    if (secrets.remove(key) == 0) return true;
    return save(secrets);
}

bool SecretFile::load(Secrets* secrets) const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists()) return true;
        return logFailure(path_ + QStringLiteral(": ") + file.errorString());
    }
    narrowMode(file.handle());
    if (file.size() > kMaxFileSize) return logFailure(path_ + QStringLiteral(": too large"));
    const QByteArray contents = file.read(kMaxFileSize);
    for (const QByteArray& line : contents.split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> fields = line.split('=');
        if (fields.size() != 2) continue;
        const std::optional<QString> key = decode(fields[0]);
        const std::optional<QString> secret = decode(fields[1]);
        if (key && secret && !secret->isEmpty()) secrets->insert(*key, *secret);
    }
    return true;
}

bool SecretFile::save(const Secrets& secrets) const {
    if (secrets.isEmpty()) {
        // Nothing left to keep: the file goes rather than lingering empty.
        QFile file(path_);
        return file.remove() || !file.exists() ||
               logFailure(path_ + QStringLiteral(": ") + file.errorString());
    }
    QByteArray contents = kHeader;
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
        contents += it.key().toUtf8().toPercentEncoding() + '=' +
                    it.value().toUtf8().toPercentEncoding() + '\n';
    QString error;
    if (!ensurePrivateFolder(QFileInfo(path_).absolutePath(), &error) ||
        !writeFileAtomically(path_, contents, 0600, &error))
        return logFailure(error);
    return true;
}

}  // namespace vantrel
