#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace vantrel {

// The clean-ups a typed or pasted address goes through before it becomes a download, shared
// by the properties dialog and the add routine. The proposed file name of an address is
// LinkFileName (protocols/link_file_name.h).

// The eight address prefixes the program knows, compared without regard to case.
bool startsWithKnownPrefix(QStringView address);
// True when the address is nothing but one of the known prefixes ("http://", "FTP://").
bool isOnlyKnownPrefix(QStringView address);

// Trimmed, each "%" with two hexadecimal digits replaced by what it encodes (a "%00" stays
// written, so no NUL enters a name or a request), CR and LF deleted.
QString DecodeAddress(const QString& text);

// One copy of a known prefix written twice in a row goes: "http://http://host/a.zip".
QString RemoveDoubledPrefix(const QString& address);

// A scheme put in front of an address typed without one: "ftp..." becomes "ftp://ftp...",
// "https..." "https://https...", "http..." "http://http...". Other addresses stay as they
// are ('mirror.host/a.zip').
QString CompleteScheme(const QString& address);

// A login written into an address ("user:password@" before the host).
struct AddressCredentials {
    QString address;  // the address without the login
    QString user;
    QString password;  // at most 255 characters
};
// The address with its login taken out; nullopt when the host part has no "@" (an "@" in
// the path is not a login).
std::optional<AddressCredentials> SplitCredentials(const QString& address);

// With the accepted types in force (`acceptFileTypes`), an address with a query and a
// current name that is not itself of an accepted type: the first name in the decoded
// address that ends in "." + an accepted type ('get.php?file=abc.zip&x=1' gives "abc.zip").
// The result is one safe file name, never a path; `name` when nothing is found.
QString NameFromQuery(const QString& address, const QString& name, bool acceptFileTypes,
                      const QString& acceptingTypes);

// An "ftp://" address that names a folder rather than a file: after the scheme it ends in
// "/", has no "/", or has no "." after its last "/".
bool IsFTPFolder(const QString& address);

}  // namespace vantrel
