#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace vantrel {

class TClass;

// The record-stream text that the download list, the category list and the job clipboard text
// share: an optional head ("Stream 1.2 File", "Count=0"), then objects, each a line "[Object]",
// a line "Type=<number>" and the object's key lines ("key=value"). Lines end with CR LF.
//
// The stream works on memory only: a writer collects the text for the caller to put in a file
// (replaced atomically) or on the clipboard; a reader takes the whole text at once. Text values
// are UTF-8; a value that is not valid UTF-8 was written by the older ANSI versions and reads
// as Latin-1.
//
// A value never holds a line break: text values carry LF as the byte 1 and CR as the byte 2,
// so no value can end its line early or smuggle in an "[Object]" line.
class TAnStream {
public:
    // Type numbers of the objects.
    static constexpr int kDownloadJobType = 0;
    static constexpr int kCategoryType = 1;
    static constexpr int kAnyObjectType = 32767;
    static constexpr int kBareObjectType = 65535;
    // An object's lines beyond this many are passed over.
    static constexpr int kMaxObjectLines = 3000;

    enum class Mode {
        kRead,    // read the text given to the constructor
        kCreate,  // a new file: begins with the head line
        kAppend,  // objects only, as on the clipboard
    };

    // A writer (kCreate or kAppend).
    explicit TAnStream(Mode mode);
    // A reader of `text`. The head is everything up to and including the first line that
    // begins with "[object]" in any case, after leading blanks and '>' are stripped (so quoted
    // clipboard text reads too); nothing in it is used.
    explicit TAnStream(QByteArray text);
    virtual ~TAnStream();
    TAnStream(const TAnStream&) = delete;
    TAnStream& operator=(const TAnStream&) = delete;

    // --- Writing ---------------------------------------------------------------------------
    void WriteCount(int count);
    // "[Object]", "Type=32767" and the object's keys.
    virtual void WriteObject(const TClass& object);
    // What has been written so far.
    const QByteArray& Text() const { return out_; }

    void WriteInteger(QByteArrayView key, int value);
    void WriteInt64(QByteArrayView key, qint64 value);
    void WriteText(QByteArrayView key, QStringView text);
    void WriteTextIfNotEmpty(QByteArrayView key, QStringView text);
    void WriteFlag(QByteArrayView key, bool value);
    // 16 upper-case hexadecimal digits: the bytes of the double, least significant first.
    void WriteDateTime(QByteArrayView key, double value);

    // --- Reading ---------------------------------------------------------------------------
    // True once the text is used up.
    bool Eof() const { return pos_ >= in_.size(); }
    // Reads the next object's lines, up to a line that begins with "[object]" in any case (blanks
    // and '>' at the start of each line stripped), and lets `object` read its keys. False when
    // nothing was left; ObjectError() tells when the object refused its record.
    bool ReadObject(TClass& object);

    // Key readers over the current object's lines: the first line that begins with the key and
    // "=" (case-sensitive) holds the value. Each returns `absent` when there is no such line.
    bool Has(QByteArrayView key) const;
    // Blanks removed; anything but a decimal number reads as 0.
    int ReadInteger(QByteArrayView key, int absent) const;
    // Blanks removed; nullopt when absent or not a decimal number.
    std::optional<int> ReadIntegerStrict(QByteArrayView key) const;
    qint64 ReadInt64(QByteArrayView key, qint64 absent) const;
    // True only for "True" once blanks are removed.
    bool ReadFlag(QByteArrayView key, bool absent) const;
    // The value as it stands, blanks kept.
    QString ReadText(QByteArrayView key, const QString& absent = {}) const;
    // The same with the bytes 1 and 2 left as they are, for a value that carries its own line
    // break codes (a list of lines).
    QString ReadRawText(QByteArrayView key) const;
    // `unreadable` unless the value is exactly 16 hexadecimal digits.
    double ReadDateTime(QByteArrayView key, double absent, double unreadable) const;

    // Called by an object's Load when its record cannot be taken (a required key is missing or
    // unreadable); the reader then drops the object. The reason goes to the log, so it must
    // not quote a secret.
    void RejectObject(const QString& reason) { objectError_ = reason; }
    // Why the object last read was dropped; empty when it was taken.
    const QString& ObjectError() const { return objectError_; }

protected:
    enum class Boundary {
        kMarker,  // an object ends at a line that is exactly "[Object]"
        kQuoted,  // blanks and '>' stripped from each line; ends at any "[object]" line
    };
    // Collects the next object's lines; false when the text is used up.
    bool readObjectLines(Boundary boundary);
    // Lets `object` read the collected lines, then releases them; false when it refused.
    bool loadObject(TClass& object);
    void writeObjectHead(int type);

private:
    std::optional<QByteArrayView> value(QByteArrayView key) const;
    QByteArrayView nextLine();
    void writeLine(QByteArrayView key, QByteArrayView value);

    QByteArray out_;
    const QByteArray in_;
    qsizetype pos_ = 0;
    QList<QByteArrayView> lines_;  // views into in_
    QString objectError_;
};

}  // namespace vantrel
