/*
 * Tests the numbered message table and the placeholder fill built on it. A fixture swaps the first
 * five texts for samples and publishes the table process-wide, so MessageFill reads whatever table
 * was last published. TearDown republishes the built-in table so later tests see the shipped
 * texts. The other tests pin the shipped English texts to their numbers, mark which slots are left
 * empty and limit where non-breaking spaces may appear.
 */
#include "common/message_table.h"

#include <gtest/gtest.h>

#include <QList>
#include <QMap>

namespace vantrel {
namespace {

class MessageFillTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only numbers 0 to 4 change, in a copy of the built-in table; MessageFill sees none of it
        // until PublishMessages runs.
        MessageTable table = MessageTable::builtIn();
        table.replace(0, "File '%s' : HTTP 404");
        table.replace(1, "%s1 of %s2 (%s3%) bytes read.");
        // The "||" marker becomes a line break when the text is filled, as the expected value in
        // the test below shows.
        table.replace(2, "Every %d at %t||next line");
        table.replace(3, "The file '%s' appears to be a %s1 archive");
        // A lone percent sign and the unknown "%x" are not placeholders and must come through
        // untouched.
        table.replace(4, "% complete, %x stays");
        PublishMessages(table);
    }
    void TearDown() override { PublishMessages(MessageTable::builtIn()); }
};

TEST_F(MessageFillTest, FillsEachPlaceholderOnce) {
    EXPECT_EQ(MessageFill(0).s("a.zip").text(), "File 'a.zip' : HTTP 404");
    EXPECT_EQ(MessageFill(1).s1("5").s2("10").s3("50").text(), "5 of 10 (50%) bytes read.");
    EXPECT_EQ(MessageFill(2).d("Monday").t("10:00").text(), "Every Monday at 10:00\nnext line");
    EXPECT_EQ(MessageFill(3).s("x.rar").s1("RAR").text(),
              "The file 'x.rar' appears to be a RAR archive");
    EXPECT_EQ(MessageFill(4).text(), "% complete, %x stays");
}

TEST_F(MessageFillTest, AValueThatLooksLikeAPlaceholderIsShownAsItIs) {
    // Each placeholder is filled once, from the template only, so the "%s1" inside the value given
    // for %s is not filled again with "ZIP".
    EXPECT_EQ(MessageFill(3).s("%s1.zip").s1("ZIP").text(),
              "The file '%s1.zip' appears to be a ZIP archive");
}

TEST_F(MessageFillTest, MissingValuesLeaveThePlaceholder) {
    EXPECT_EQ(MessageFill(1).s1("5").text(), "5 of %s2 (%s3%) bytes read.");
    // A number with no text gives an empty result, whatever values are set.
    EXPECT_EQ(MessageFill(999).s("x").text(), "");
}

TEST(MessageTable, ReplacesByNumberAndAppendsOnlyAtTheEnd) {
    MessageTable table = MessageTable::builtIn();
    ASSERT_EQ(table.size(), MessageTable::kBuiltInCount);
    // 377 equals the current size, so that text is appended; 400 lies past the end and is dropped,
    // leaving 378 texts.
    table.replace(377, "appended");
    table.replace(400, "ignored");
    EXPECT_EQ(table.size(), 378);
    EXPECT_EQ(table.text(377), "appended");
    EXPECT_EQ(table.text(-1), "");
}

// The English table as shipped: numbers are quoted all over the program, so a text that slips
// one line up or down shows the wrong message everywhere after it.
TEST(BuiltInMessages, TextsSitAtTheirNumbers) {
    const MessageTable table = MessageTable::builtIn();
    ASSERT_EQ(table.size(), 377);
    const struct {
        int number;
        const char* text;
    } cases[] = {
        {0, "Project URL"},
        {12, "Done"},
        {15, "Ready"},
        {67, "Error writing file:"},
        {99,
         "Please type the Web URL for the file selected. It needs for correct importing the "
         "relative links like '\\download\\file.zip' and for referer address"},
        {187, "File '%s' : HTTP 404 - file not found"},
        {193, "%s1 of %s2 (%s3%) bytes read."},
        {275, "File download started"},
        {276, "File download stopped"},
        {277, "File successfully downloaded"},
        {284, "File download aborted by user."},
        {285, "There was an error while downloading."},
        {300, "Speed:   %s"},
        {318, "(You have the \"%s\" option enabled)"},
        {323, "&Add or Remove Buttons"},
        {336, "Custom "},
        {339, "&Toolbar name:"},
        {376, "Do you want to delete the selected\u00A0projects and the downloaded files?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.text(c.number).toStdString(), c.text) << c.number;
}

TEST(BuiltInMessages, OnlyReservedNumbersAreEmpty) {
    // These slots are empty in the shipped table; every other number up to the last must hold
    // text.
    const QList<int> reserved = {17,  130, 131, 132, 133, 134, 135, 136, 137, 138,
                                 139, 140, 230, 268, 289, 291, 292, 341, 362, 363};
    const MessageTable table = MessageTable::builtIn();
    for (int n = 0; n < table.size(); ++n)
        EXPECT_EQ(table.text(n).isEmpty(), reserved.contains(n)) << n;
}

// The trash questions keep their non-breaking spaces so the wrapped box never leaves "selected"
// or "move" alone at a line end; no other text has one, and none carries a raw line break.
TEST(BuiltInMessages, NonBreakingSpacesOnlyInTheTrashQuestions) {
    const QMap<int, QString> withNbsp = {
        {370, "Do you want to move~the selected~project to Trash Can?"},
        {371,
         "If you decide to restore a project, select the Trash Can category and click the~Restore "
         "button."},
        {372, "Do you want to delete the selected~project from the Trash Can?"},
        {373, "Do you want to delete the selected~project and the downloaded file?"},
        {374, "Do you want to move~the selected~projects to Trash Can?"},
        {375, "Do you want to delete the selected~projects from the Trash Can?"},
        {376, "Do you want to delete the selected~projects and the downloaded files?"},
    };
    const QChar nbsp(0x00A0);
    const MessageTable table = MessageTable::builtIn();
    for (int n = 0; n < table.size(); ++n) {
        const QString text = table.text(n);
        // For the listed numbers, each '~' in the expected text is turned into U+00A0 before
        // comparing, and the whole text must match.
        if (withNbsp.contains(n))
            EXPECT_EQ(text.toStdString(), QString(withNbsp[n]).replace('~', nbsp).toStdString())
                << n;
        else
            EXPECT_FALSE(text.contains(nbsp)) << n;
        // Line breaks are checked on every text, whether or not it has a non-breaking space.
        EXPECT_FALSE(text.contains('\r') || text.contains('\n')) << n;
    }
}

TEST(BuiltInMessages, FillAndLineBreaksOnTheRealTexts) {
    // This test has no fixture, so it publishes the shipped table itself rather than rely on
    // whatever an earlier test left published.
    PublishMessages(MessageTable::builtIn());
    EXPECT_EQ(MessageFill(193).s1("5").s2("10").s3("50").text(), "5 of 10 (50%) bytes read.");
    EXPECT_EQ(MessageFill(190).s("a.rar").s1("RAR").text(),
              "The file 'a.rar' appears to be a RAR archives. Do you want to browse it?");
    // No shipped text holds a raw line break, so the "\n" in this result comes from the fill.
    EXPECT_EQ(MessageFill(201).text(),
              "Vantrel is not the default download manager on your computer.\n"
              "Do you want to use it by default?");
}

}  // namespace
}  // namespace vantrel
