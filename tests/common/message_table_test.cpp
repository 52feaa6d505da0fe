#include "common/message_table.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

class MessageFillTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageTable table = MessageTable::builtIn();
        table.replace(0, "File '%s' : HTTP 404");
        table.replace(1, "%s1 of %s2 (%s3%) bytes read.");
        table.replace(2, "Every %d at %t||next line");
        table.replace(3, "The file '%s' appears to be a %s1 archive");
        table.replace(4, "% complete, %x stays");
        PublishMessages(table);
    }
    void TearDown() override { PublishMessages(MessageTable::builtIn()); }
};

TEST_F(MessageFillTest, FillsEachPlaceholderOnce) {
    EXPECT_EQ(MessageFill(0).s("a.zip").text(), "File 'a.zip' : HTTP 404");
    EXPECT_EQ(MessageFill(1).s1("5").s2("10").s3("50").text(), "5 of 10 (50%) bytes read.");
    EXPECT_EQ(MessageFill(2).d("Monday").t("10:00").text(), "Every Monday at 10:00\nnext line");
    EXPECT_EQ(MessageFill(3).s("x.rar").s1("RAR").text(), "The file 'x.rar' appears to be a RAR archive");
    EXPECT_EQ(MessageFill(4).text(), "% complete, %x stays");
}

TEST_F(MessageFillTest, AValueThatLooksLikeAPlaceholderIsShownAsItIs) {
    EXPECT_EQ(MessageFill(3).s("%s1.zip").s1("ZIP").text(),
              "The file '%s1.zip' appears to be a ZIP archive");
}

TEST_F(MessageFillTest, MissingValuesLeaveThePlaceholder) {
    EXPECT_EQ(MessageFill(1).s1("5").text(), "5 of %s2 (%s3%) bytes read.");
    EXPECT_EQ(MessageFill(999).s("x").text(), "");
}

TEST(MessageTable, ReplacesByNumberAndAppendsOnlyAtTheEnd) {
    MessageTable table = MessageTable::builtIn();
    ASSERT_EQ(table.size(), MessageTable::kBuiltInCount);
    table.replace(377, "appended");
    table.replace(400, "ignored");
    EXPECT_EQ(table.size(), 378);
    EXPECT_EQ(table.text(377), "appended");
    EXPECT_EQ(table.text(-1), "");
}

}  // namespace
}  // namespace vantrel
