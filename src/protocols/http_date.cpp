#include "protocols/http_date.h"

#include <QByteArrayList>
#include <QList>
#include <algorithm>

namespace vantrel {

namespace {

constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};

// 1 to 12, or 0 when the word names no month.
int monthOf(QByteArrayView word) {
    const QByteArray lower = word.toByteArray().toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == kMonths[i]) return i + 1;
    return 0;
}

// A number of 1 to `maxDigits` digits, or -1.
int numberOf(QByteArrayView word, int maxDigits) {
    if (word.isEmpty() || word.size() > maxDigits) return -1;
    int value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<QTime> timeOf(QByteArrayView word) {
    if (word.size() != 8 || word[2] != ':' || word[5] != ':') return std::nullopt;
    const QTime time(numberOf(word.sliced(0, 2), 2), numberOf(word.sliced(3, 2), 2),
                     numberOf(word.sliced(6, 2), 2));
    return time.isValid() ? std::optional(time) : std::nullopt;
}

// A two-digit year of RFC 850: the century that puts it no more than 50 years ahead.
int fullYear(int twoDigits) {
    const int now = QDate::currentDate().year();
    int year = now / 100 * 100 + twoDigits;
    if (year > now + 50) year -= 100;
    return year;
}

std::optional<QDateTime> compose(int year, int month, int day, std::optional<QTime> time) {
    const QDate date(year, month, day);
    if (!date.isValid() || !time) return std::nullopt;
    return QDateTime(date, *time, Qt::UTC);
}

}  // namespace

std::optional<QDateTime> parseHttpDate(QByteArrayView text) {
    // Words between blanks and commas; the dashes of RFC 850's date split it into three.
    QList<QByteArrayView> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || text[i] == ' ' || text[i] == ',' ||
                               text[i] == '\t' || text[i] == '-';
        if (!separator && start < 0) start = i;
        if (separator && start >= 0) {
            words << text.sliced(start, i - start);
            start = -1;
        }
    }
    // The weekday leads every form.
    if (words.size() < 5 || monthOf(words[0]) != 0) return std::nullopt;
    words.removeFirst();

    if (const int month = monthOf(words[0]); month != 0) {
        // asctime: Mon D HH:MM:SS YYYY
        if (words.size() != 4) return std::nullopt;
        return compose(numberOf(words[3], 4), month, numberOf(words[1], 2), timeOf(words[2]));
    }
    // IMF-fixdate and RFC 850: DD Mon YYYY|YY HH:MM:SS GMT
    if (words.size() != 5 || words[4].compare("GMT", Qt::CaseInsensitive) != 0) return std::nullopt;
    const int month = monthOf(words[1]);
    int year = words[2].size() == 2 ? numberOf(words[2], 2) : numberOf(words[2], 4);
    if (month == 0 || year < 0) return std::nullopt;
    if (words[2].size() == 2) year = fullYear(year);
    return compose(year, month, numberOf(words[0], 2), timeOf(words[3]));
}

}  // namespace vantrel
