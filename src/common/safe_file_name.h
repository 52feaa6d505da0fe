#pragma once

#include <QString>
#include <QStringView>

namespace vantrel {

// Longest name, in bytes of UTF-8, that a name from outside may take. The file system allows
// 255; the work file beside the target appends its extension (".Vantrel") and the free-name
// rule a counter ("(12)") to the same name, and both must still fit.
inline constexpr qsizetype kMaxFileNameBytes = 239;

// Turns a name proposed from outside (an address, a server's header, a listing) into one name
// that stays inside the folder it is saved in:
// - only one component survives: "/" and "\" both count as separators (Windows servers send
//   "..\..\x" and "C:\dir\x"), and the last component that still has a name is taken;
// - control characters, bidirectional-formatting characters (they make "exe.txt" show as
//   "txt.exe") and unpaired surrogates become "_";
// - surrounding white space and leading dots are dropped: no "." or "..", no hidden files;
// - a name longer than kMaxFileNameBytes is cut in its stem, keeping a short extension.
// When nothing usable remains, the same is done with `fallback`; the result is empty only
// when the fallback leaves nothing either.
QString safeFileName(QStringView proposed, QStringView fallback = {});

// A non-empty name that safeFileName leaves as it is.
bool isSafeFileName(QStringView name);

}  // namespace vantrel
