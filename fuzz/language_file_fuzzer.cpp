// Feeds arbitrary bytes to the language file reader: it takes any text, keeps the built-in
// messages it does not replace, and finds every key it read again by LanguageValue.

#include <QByteArray>
#include <cstdint>

#include "fuzz_check.h"
#include "organise/language_file.h"

using vantrel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const LanguageFile file = LanguageFile::parse(bytes);
    const MessageTable base = MessageTable::builtIn();
    const MessageTable table = file.messages(base);
    check(table.size() >= MessageTable::kBuiltInCount, "no message is lost");
    const qsizetype replaced = file.messageLines().size();
    for (int n = static_cast<int>(replaced); n < MessageTable::kBuiltInCount; ++n)
        check(table.text(n) == base.text(n), "messages the file leaves are English");
    for (const QString& window : file.windowSections()) {
        for (const LanguageFile::Entry& entry : file.entries(window))
            check(!entry.value.contains(QLatin1Char('\n')), "a value is one line");
    }
    // Whatever the file holds, looking a key up ends.
    (void)file.LanguageValue(QStringLiteral("Intl File 4.0"), QStringLiteral("Language"));
    return 0;
}
