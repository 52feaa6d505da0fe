/*
 * Tests parsing of language files and the global language functions that use them. kFixture has a
 * header section with name, charset and font, window sections of Component.Property=value lines,
 * and a Strings section where each non-comment line is the next message by index. Other tests
 * cover loading and unloading the current language with a fall back to the built-in English texts,
 * and decoding text by the file's Charset. They also check the refusal of oversized files and the
 * catalogue that builds the language menu.
 */
#include "organise/language_file.h"

#include <gtest/gtest.h>

#include "organise/language_catalogue.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

// A file as translators write them: comments between messages, a misplaced Language line.
const char kFixture[] =
    "[Intl File 4.0]\r\n"
    "Language=&Deutsch\r\n"
    "Charset=1\r\n"
    "Language=Ignored\r\n"
    "Font=DejaVu Sans\r\n"
    "FontSize=10\r\n"
    "\r\n"
    "[MainForm]\r\n"
    "Caption=Vantrel Hauptfenster\r\n"
    "ProjectList.3=L\xc3\xa4nge\r\n"
    "miFile.Caption=&Datei\r\n"
    "tbNew.Hint=Neuer Download\r\n"
    "[dlgCategory]\r\n"
    "edtName.Caption=Name = Wert\r\n"
    "[Strings]\r\n"
    "Projekt-URL\r\n"
    "# a comment does not count\r\n"
    "; nor does this\r\n"
    "  Dateipfad  \r\n"
    "\"\"\r\n"
    "%s%s%n\r\n";

TEST(LanguageFile, ReadsSectionsKeysAndMessages) {
    // The first Language line wins over the later one. "mainform" finds the MainForm section, so
    // section lookup ignores case. A key without a dot, such as Caption, gets an empty component.
    // The value is everything after the first '=', which is why "Name = Wert" stays whole.
    const LanguageFile file = LanguageFile::parse(kFixture);
    EXPECT_EQ(file.languageName(), "&Deutsch");
    EXPECT_EQ(file.font(), "DejaVu Sans");
    EXPECT_EQ(file.fontSize(), 10);
    EXPECT_EQ(file.windowSections(), (QStringList{"MainForm", "dlgCategory"}));
    const auto main = file.entries("mainform");
    ASSERT_EQ(main.size(), 4);
    EXPECT_EQ(main[0].component, "");
    EXPECT_EQ(main[0].property, "Caption");
    EXPECT_EQ(main[1].component, "ProjectList");
    EXPECT_EQ(main[1].property, "3");
    EXPECT_EQ(main[1].value, QString::fromUtf8("L\xc3\xa4nge"));
    EXPECT_EQ(file.entries("dlgCategory")[0].value, "Name = Wert");

    // Messages are numbered by their order in Strings, with # and ; lines not counted. Indexes the
    // file does not reach fall back to the built-in table passed in.
    const MessageTable table = file.messages(MessageTable::builtIn());
    EXPECT_EQ(table.text(0), "Projekt-URL");
    EXPECT_EQ(table.text(1), "  Dateipfad  ");  // blanks kept
    EXPECT_EQ(table.text(2), "");                // "" is an empty message
    EXPECT_EQ(table.text(3), "%s%s%n");
    EXPECT_EQ(table.text(4), "Project creation date");  // the rest stays English
    EXPECT_EQ(file.LanguageValue("Intl File 4.0", "Language"), "&Deutsch");
    EXPECT_EQ(file.LanguageValue("MainForm", "tbNew.Hint"), "Neuer Download");
    // edtName.Caption lives in dlgCategory, not MainForm, so the given default comes back.
    EXPECT_EQ(file.LanguageValue("MainForm", "edtName.Caption", "none"), "none");
}

// Message 3 of the fixture is "%s%s%n"; the expected result leaves %n in place as plain text.
TEST(LanguageFile, OddPlaceholdersOfATranslationAreFilledAsText) {
    test::TempHome home;
    test::writeFile(home.path() + "/vt_de.int", kFixture);
    ASSERT_TRUE(LoadLanguage(home.path() + "/vt_de.int"));
    EXPECT_EQ(MessageFill(3).s("x").text(), "xx%n");
    EXPECT_EQ(LanguageValue("MainForm", "Caption"), "Vantrel Hauptfenster");
    // Unloading restores the built-in English texts.
    UnloadLanguage();
    EXPECT_EQ(Msg(0), "Project URL");
}

TEST(LanguageFile, ReadsAnOlderFileInItsCodePage) {
    // Windows-1251 (Charset 204): "Файл" is D4 E0 E9 EB.
    const QByteArray cyrillic =
        "[Intl File 4.0]\r\nLanguage=Russian\r\nCharset=204\r\n[Strings]\r\n\xd4\xe0\xe9\xeb\r\n";
    EXPECT_EQ(LanguageFile::parse(cyrillic).messages(MessageTable::builtIn()).text(0),
              QString::fromUtf8("\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb"));
    // Western (Charset 0 or missing): Latin letters of the 1252 code page.
    const QByteArray french = "[Intl File 4.0]\r\nLanguage=Fran\xe7" "ais\r\n[Strings]\r\nD\xe9j\xe0\r\n";
    // This file has no Charset line.
    const LanguageFile file = LanguageFile::parse(french);
    EXPECT_EQ(file.languageName(), QString::fromUtf8("Fran\xc3\xa7" "ais"));
    EXPECT_EQ(file.messages(MessageTable::builtIn()).text(0), QString::fromUtf8("D\xc3\xa9j\xc3\xa0"));
}

// The oversized file is the header plus kMaxBytes of text, so it is over the limit by the header's
// length. Both failures must leave no current language and the English messages in use.
TEST(LanguageFile, LeavesTheLanguageWhenAFileIsMissingOrTooLarge) {
    test::TempHome home;
    QString error;
    EXPECT_FALSE(LoadLanguage(home.path() + "/missing.int", &error));
    test::writeFile(home.path() + "/big.int",
                    QByteArray("[Intl File 4.0]\r\nLanguage=Big\r\n[Strings]\r\n") +
                        QByteArray(LanguageFile::kMaxBytes, 'x'));
    EXPECT_FALSE(LoadLanguage(home.path() + "/big.int", &error));
    EXPECT_TRUE(error.contains("too large"));
    EXPECT_FALSE(CurrentLanguage());
    EXPECT_EQ(Msg(0), "Project URL");
}

TEST(LanguageCatalogue, MenuEntriesWithAccelerators) {
    test::TempHome home;
    const QString user = home.path() + "/user/";
    const QString program = home.path() + "/program/";
    const auto write = [](const QString& path, const char* language) {
        test::writeFile(path, QByteArray("[Intl File 4.0]\r\nLanguage=") + language + "\r\n");
    };
    write(user + "vt_de.int", "&Deutsch");
    write(program + "vt_de.int", "Deutsch (program)");  // the user's copy wins
    write(program + "vt_da.int", "Dansk");
    write(program + "vt_en.int", "English");
    write(program + "vt_xx.int", "&");  // hidden
    // The user folder is listed first, so its vt_de.int wins. "&" alone is hidden. Accelerators go
    // in list order: Dansk takes D, so Deutsch gets none, and English takes E. The current file
    // name matches despite its case, which ticks Dansk.
    const auto menu = LanguageCatalogue::menu({user, program}, "VT_DA.int");
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[0].text, "&Dansk");
    EXPECT_TRUE(menu[0].checked);
    EXPECT_EQ(menu[1].text, "Deutsch");  // D is taken
    EXPECT_EQ(menu[1].fileName, "vt_de.int");
    EXPECT_EQ(menu[2].text, "&English");
    // Only the file name part of the argument is looked up in the folders; the ../program/ part is
    // dropped.
    EXPECT_EQ(LanguageCatalogue::find("../program/vt_en.int", {user, program}),
              program + "vt_en.int");  // a bare name only
    // de_AT finds vt_de.int through its language; no French file exists, so fr_FR gives an empty
    // name.
    EXPECT_EQ(LanguageCatalogue::forLocale(QLocale("de_AT"), {user, program}), "vt_de.int");
    EXPECT_EQ(LanguageCatalogue::forLocale(QLocale("fr_FR"), {user, program}), "");

    // With no files found the menu still holds one English entry, whose file name is "none".
    const auto none = LanguageCatalogue::menu({home.path() + "/nothing/"}, "vt_en.int");
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].text, "&English");
    EXPECT_EQ(none[0].fileName, "none");
}

}  // namespace
}  // namespace vantrel
