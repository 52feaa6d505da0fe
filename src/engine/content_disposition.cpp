#include "engine/content_disposition.h"

#include <QByteArray>
#include <optional>

#include "common/safe_file_name.h"
#include "common/text_decoding.h"

namespace vantrel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads a value's parameters one at a time: name "=" (token | quoted-string).
class ParameterReader {
public:
    explicit ParameterReader(QByteArrayView value) : text_(value) {}

    struct Parameter {
        QByteArray name;  // lower case
        QByteArray value;
    };

    std::optional<Parameter> next() {
        while (pos_ < text_.size()) {
            // Everything up to the next ";" outside quotes is one parameter.
            skipBlanks();
            const qsizetype nameStart = pos_;
            while (pos_ < text_.size() && text_[pos_] != '=' && text_[pos_] != ';')
                ++pos_;
            const QByteArray name =
                text_.sliced(nameStart, pos_ - nameStart).trimmed().toByteArray();
            if (pos_ >= text_.size() || text_[pos_] == ';') {
                ++pos_;  // a disposition type or a parameter without value
                continue;
            }
            ++pos_;  // "="
            skipBlanks();
            QByteArray value = pos_ < text_.size() && text_[pos_] == '"' ? quoted() : token();
            skipToNextParameter();
            return Parameter{name.toLower(), std::move(value)};
        }
        return std::nullopt;
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_]))
            ++pos_;
    }

    QByteArray quoted() {
        QByteArray value;
        for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
            if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
            value += text_[pos_];
        }
        ++pos_;  // the closing quote
        return value;
    }

    QByteArray token() {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ';')
            ++pos_;
        return text_.sliced(start, pos_ - start).trimmed().toByteArray();
    }

    void skipToNextParameter() {
        while (pos_ < text_.size() && text_[pos_] != ';')
            ++pos_;
        ++pos_;
    }

    QByteArrayView text_;
    qsizetype pos_ = 0;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// charset'language'bytes with percent escapes (RFC 8187); nullopt for another charset.
std::optional<QString> extendedValue(const QByteArray& value) {
    const qsizetype first = value.indexOf('\'');
    const qsizetype second = first < 0 ? -1 : value.indexOf('\'', first + 1);
    if (second < 0) return std::nullopt;
    const QByteArray charset = value.left(first).trimmed().toUpper();
    QByteArray bytes;
    for (qsizetype i = second + 1; i < value.size(); ++i) {
        const int high = value[i] == '%' && i + 2 < value.size() ? hexDigit(value[i + 1]) : -1;
        const int low = high < 0 ? -1 : hexDigit(value[i + 2]);
        if (low >= 0) {
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += value[i];
        }
    }
    if (charset == "UTF-8") return QString::fromUtf8(bytes);
    if (charset == "ISO-8859-1") return QString::fromLatin1(bytes);
    return std::nullopt;
}

}  // namespace

QString ContentDispositionFileName(QByteArrayView value) {
    std::optional<QString> plain;
    std::optional<QString> extended;
    ParameterReader reader(value);
    while (const auto parameter = reader.next()) {
        if (parameter->name == "filename" && !plain) {
            plain = decodeUtf8OrLatin1(parameter->value);
        } else if (parameter->name == "filename*" && !extended) {
            extended = extendedValue(parameter->value);
        }
    }
    return safeFileName(extended && !extended->isEmpty() ? *extended : plain.value_or(QString()));
}

}  // namespace vantrel
