/*
 * Drives MessageBoxes and the boxes it shows, with no main window involved. Each test builds a
 * BoxRequest whose answered callback records the value, the remember flag and a call count in an
 * Answer. It then asks through the fixture's MessageBoxes and reads the box from current() once
 * the event loop has run. Boxes queue, so one shows at a time and the next appears only after the
 * previous is answered; tests poll current() and waiting() for it. The fixture's ManualTicker lets
 * the countdown tests step seconds by hand.
 */
#include "gui/message_box.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "common/message_table.h"
#include "gui/second_ticker.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

// calls tells an unanswered box apart from one answered with value 0, the field's initial value.
struct Answer {
    int value = 0;
    bool remember = false;
    int calls = 0;
};

// A Yes/No request under item 7. A timeout of 0 means no countdown. The callback holds answer by
// reference, so the Answer must outlive the box.
BoxRequest question(Answer& answer, int timeout = 0) {
    BoxRequest r;
    r.text = "Do you want to quit?";
    r.caption = "Vantrel";
    r.item = 7;
    r.rememberable = "1";
    r.timeout = timeout;
    r.answered = [&answer](int value, bool remember) {
        answer.value = value;
        answer.remember = remember;
        ++answer.calls;
    };
    return r;
}

class MessageBoxTest : public ::testing::Test {
protected:
    // The box of `boxes` now shown, once the event loop has shown it.
    TdlgMessageBox* shown() {
        // One pass of the event loop is needed before a box asked for becomes current.
        QCoreApplication::processEvents();
        return boxes.current();
    }

    ManualTicker ticker;
    // Declared after ticker, so boxes is built after it and destroyed before it, while the ticker
    // still exists.
    MessageBoxes boxes{ticker};
};

TEST_F(MessageBoxTest, ButtonsDefaultAndRememberedAnswers) {
    Answer a;
    BoxRequest r = question(a);
    r.defaultNo = true;
    boxes.ask(r);
    TdlgMessageBox* box = shown();
    ASSERT_TRUE(box);
    // Button texts come from the message table.
    EXPECT_EQ(box->yesButton()->text(), Msg(89));
    EXPECT_EQ(box->noButton()->text(), Msg(90));
    EXPECT_EQ(box->defaultButton(), box->noButton());
    EXPECT_TRUE(box->noButton()->isDefault());
    // A Yes/No box has no OK button.
    EXPECT_EQ(box->okButton(), nullptr);
    ASSERT_TRUE(box->rememberBox());

    // Item 7 may keep Yes only: ticking the box leaves No unchoosable.
    box->rememberBox()->setChecked(true);
    EXPECT_TRUE(box->yesButton()->isEnabled());
    EXPECT_FALSE(box->noButton()->isEnabled());
    box->rememberBox()->setChecked(false);
    EXPECT_TRUE(box->noButton()->isEnabled());
    box->rememberBox()->setChecked(true);
    box->yesButton()->click();
    EXPECT_EQ(a.value, BoxRequest::kYes);
    EXPECT_TRUE(a.remember);

    // An OK box without an item: no check box, OK is the default.
    Answer b;
    BoxRequest ok = question(b);
    ok.buttons = BoxRequest::Buttons::kOk;
    ok.item = 0;
    // This box shows only after the first one is gone, so current() is polled.
    boxes.ask(ok);
    box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (box = shown()) != nullptr; }, 5000));
    EXPECT_EQ(box->rememberBox(), nullptr);
    EXPECT_EQ(box->defaultButton(), box->okButton());
    // Escape on an OK box answers OK.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(b.value, BoxRequest::kOk);
}

TEST_F(MessageBoxTest, OneBoxAtATimeTheOthersWaitInOrder) {
    Answer first, second, third;
    boxes.ask(question(first));
    boxes.ask(question(second));
    boxes.ask(question(third));
    // ask() returned each time: nothing waits in a loop of its own.
    TdlgMessageBox* box = shown();
    ASSERT_TRUE(box);
    // The first box shows, and the other two wait in the order they were asked.
    EXPECT_EQ(boxes.waiting(), 2);
    box->noButton()->click();
    // No answers the first request at once; the second request's callback waits for its own box.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    ASSERT_TRUE(test::waitUntil([&] { return boxes.current() && boxes.waiting() == 1; }, 5000));
    boxes.current()->yesButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return boxes.current() && boxes.waiting() == 0; }, 5000));
    boxes.current()->close();  // the window's close button answers No
    EXPECT_EQ(first.value, BoxRequest::kNo);
    EXPECT_EQ(second.value, BoxRequest::kYes);
    EXPECT_EQ(third.value, BoxRequest::kNo);
    // The close button answered the third request exactly once.
    EXPECT_EQ(third.calls, 1);
}

// With a timeout of 3, the No label counts 3, then 2, and the third tick presses No, after which
// the ticker stops.
TEST_F(MessageBoxTest, CountdownPressesTheDefaultButton) {
    Answer a;
    BoxRequest r = question(a, 3);
    r.defaultNo = true;
    r.rememberable = "12";
    boxes.ask(r);
    TdlgMessageBox* box = shown();
    ASSERT_TRUE(box);
    const QString unit = Msg(169);
    // Only the default button carries the countdown; Yes keeps its plain label.
    EXPECT_EQ(box->noButton()->text(), "No (3 " + unit + ")");
    ticker.tick();
    EXPECT_EQ(box->noButton()->text(), "No (2 " + unit + ")");
    EXPECT_EQ(box->yesButton()->text(), Msg(89));
    ticker.tick();
    EXPECT_EQ(a.calls, 0);
    ticker.tick();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.value, BoxRequest::kNo);
    EXPECT_FALSE(ticker.running());
}

TEST_F(MessageBoxTest, TickingForAnAnswerThatMayNotBeKeptStopsTheCountdown) {
    Answer a;
    BoxRequest r = question(a, 5);
    r.defaultNo = true;  // No may not be remembered under this item ("1")
    boxes.ask(r);
    TdlgMessageBox* box = shown();
    ASSERT_TRUE(box);
    box->rememberBox()->setChecked(true);
    // Ticking remember for an answer the item cannot keep takes the countdown off No.
    EXPECT_EQ(box->noButton()->text(), Msg(90));
    // Ten ticks, well past the five-second timeout, press nothing.
    for (int i = 0; i < 10; ++i)
        ticker.tick();
    EXPECT_EQ(a.calls, 0);
    box->yesButton()->click();
    EXPECT_EQ(a.value, BoxRequest::kYes);
}

TEST_F(MessageBoxTest, DetailsTreeOpensOnDemand) {
    Answer a;
    BoxRequest r = question(a);
    r.buttons = BoxRequest::Buttons::kYesNoDetails;
    // A single details row: its first text becomes the top item, and the other two texts become
    // its children.
    r.details = {{"file.zip", "Downloaded 2026-12-01", "/home/u/Downloads/"}};
    boxes.ask(r);
    TdlgMessageBox* box = shown();
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->detailsButton());
    EXPECT_EQ(box->detailsButton()->text(), Msg(233));
    auto* tree = box->findChild<QTreeWidget*>("tvDetails");
    ASSERT_TRUE(tree);
    // The tree stays hidden until Details is clicked, and the click opens it without answering.
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    box->detailsButton()->click();
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(a.calls, 0);
    // Answers, so the box does not stay open past the test.
    box->yesButton()->click();
}

}  // namespace
}  // namespace vantrel
