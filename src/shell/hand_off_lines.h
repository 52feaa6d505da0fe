#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace vantrel {

// A hand-off payload: name=value lines separated by CR LF, names found without regard to
// case. Used for the text a second start or a browser hands over, and for the commands of
// the browser menus.
class HandOffLines {
public:
    HandOffLines() = default;
    explicit HandOffLines(const QString& text);

    bool isEmpty() const { return lines_.isEmpty(); }
    const QStringList& lines() const { return lines_; }
    QString text() const { return lines_.join(QStringLiteral("\r\n")); }

    // The value of the first line named `name`; nullopt when there is none.
    std::optional<QString> find(QStringView name) const;
    // The value, or empty when absent.
    QString value(QStringView name) const { return find(name).value_or(QString()); }
    // Replaces the value of the first line named `name`, or appends such a line.
    void set(QStringView name, const QString& value);

    // The text a second start hands over: exactly the three lines URL, Comment and Referer,
    // without a final line break. For "/OperaAll" the referer carries every further
    // argument, each as a blank, the argument and CR LF.
    static QString secondStartPayload(const QStringList& arguments);

private:
    // The first line named `name`; -1 when there is none.
    qsizetype indexOfName(QStringView name) const;

    QStringList lines_;
    // Each name (in lower case) and its first line, made once: a payload of thousands of links
    // is looked up name by name.
    QHash<QString, qsizetype> firstLine_;
};

// The payload as it may be shown or logged: passwords inside addresses and the values of
// Password, Cookie and CustomHeaders lines become "***".
QString MaskedPayload(const QString& text);

// Form data to post travels through the link queues inside the address text, behind a
// marker no address contains.
QString withPostData(const QString& address, const QString& postData);
// The address and the form data of such a text; the data is empty when there is none.
std::pair<QString, QString> splitPostData(const QString& text);

}  // namespace vantrel
