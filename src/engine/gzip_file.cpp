/*
 * Unpacks a gzip file into a target path, replacing the target only when the whole unpacking
 * succeeds. gunzipFile opens the source and creates a temporary file in the target's folder with
 * the source's mode bits. It streams the data through inflateAll, syncs it, then renames it over
 * the target. Every failure after the temporary file exists removes it. Inflater wraps zlib's
 * stream so that inflateEnd runs on every return.
 */
#include "engine/gzip_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <vector>

#include "engine/file_move.h"
#include "platform/regular_file.h"
#include "platform/system_io.h"

namespace vantrel {

namespace {

constexpr size_t kBufferBytes = 256 * 1024;

class Inflater {
public:
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a raw zlib stream.
    Inflater() { ok_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ok_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ok() const { return ok_; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool ok_ = false;
};

bool fail(QString* error, const QString& reason) {
    if (error) *error = reason;
    return false;
}

// Inflates everything from `in` into `out`; false with the reason on any fault.
bool inflateAll(int in, int out, qint64 maxOutputBytes, QString* error) {
    Inflater inflater;
    if (!inflater.ok()) return fail(error, QStringLiteral("out of memory"));
    z_stream& zs = inflater.stream();
    std::vector<unsigned char> input(kBufferBytes), output(kBufferBytes);
    qint64 total = 0;
    // Set once inflate finishes a gzip member. At the end of input it must be true, and any bytes
    // left after a member start a new one, so concatenated gzip members unpack as one file.
    bool memberEnded = false;

    for (;;) {
        const qint64 got =
            readSome(in, reinterpret_cast<char*>(input.data()), static_cast<qint64>(input.size()));
        if (got < 0) return fail(error, systemErrorText(errno));
        if (got == 0) break;
        zs.next_in = input.data();
        zs.avail_in = static_cast<uInt>(got);
        // The loop repeats while the output buffer came back full, since more output may be
        // pending, or while a member ended and input is left to start the next one.
        do {
            if (memberEnded) {
                // What follows a complete member must be another member.
                if (zs.avail_in == 0) break;
                inflateReset(&zs);
                memberEnded = false;
            }
            zs.next_out = output.data();
            zs.avail_out = static_cast<uInt>(output.size());
            // Z_BUF_ERROR only means no progress was possible with the current buffers, and is not
            // treated as a fault; the outer loop then reads more input.
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                memberEnded = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                return fail(error, rc == Z_MEM_ERROR ? QStringLiteral("out of memory")
                                   : zs.msg          ? QString::fromLatin1(zs.msg)
                                                     : QStringLiteral("invalid compressed data"));
            }
            const size_t produced = output.size() - zs.avail_out;
            total += static_cast<qint64>(produced);
            // The cap is checked before the chunk that crosses it is written; a negative
            // maxOutputBytes means no cap.
            if (maxOutputBytes >= 0 && total > maxOutputBytes)
                return fail(
                    error,
                    QStringLiteral("unpacked data larger than %1 bytes").arg(maxOutputBytes));
            if (!writeAll(out, reinterpret_cast<const char*>(output.data()),
                          static_cast<qint64>(produced)))
                return fail(error, systemErrorText(errno));
        } while (zs.avail_out == 0 || (memberEnded && zs.avail_in > 0));
    }
    // Input that stops inside a member fails, and so does empty input, since no member ever ended.
    if (!memberEnded) return fail(error, QStringLiteral("compressed data ends early"));
    return true;
}

}  // namespace

bool gunzipFile(const QString& source, const QString& target, qint64 maxOutputBytes,
                QString* error) {
    const RegularFile opened = openRegularFile(source, O_RDONLY, Creation::kExisting);
    UniqueFd in(opened.fd);
    if (!in.valid()) return fail(error, opened.reason);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return fail(error, systemErrorText(errno));

    // A short name of its own: the target's name may already be as long as names can be.
    QByteArray tempName =
        QFile::encodeName(QFileInfo(target).absolutePath()) + "/.vt-unpack-XXXXXX";
    // mkostemp fills in the XXXXXX and creates the file exclusively in the target's folder, which
    // keeps the final rename within one file system.
    UniqueFd out(::mkostemp(tempName.data(), O_CLOEXEC));
    if (!out.valid()) return fail(error, systemErrorText(errno));

    // The unpacked file takes the source's mode bits, masked to 07777.
    if (::fchmod(out.get(), st.st_mode & 07777) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return fail(error, systemErrorText(err));
    }
    if (!inflateAll(in.get(), out.get(), maxOutputBytes, error)) {
        ::unlink(tempName.constData());
        return false;
    }
    // The unpacked data must be on the disk before it takes the place of the packed data.
    if (::fdatasync(out.get()) != 0 || !out.close()) {
        const int err = errno;
        ::unlink(tempName.constData());
        return fail(error, systemErrorText(err));
    }
    QString moveError;
    // moveFile with replace swaps the file in one step, so the target holds either its old
    // contents or the complete unpacked data.
    if (!moveFile(QFile::decodeName(tempName), target, true, &moveError)) {
        ::unlink(tempName.constData());
        return fail(error, moveError);
    }
    return true;
}

}  // namespace vantrel
