// The queue's view of the dial-up line on a scripted service: every start waiting for the line
// learns once whether it came up, one dial serves them all, and a drop while downloads run
// redials and has them reconnect.

#include "dialup/dial_up_queue_link.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "support/scoped_settings.h"
#include "support/scripted_dial_up.h"

namespace vantrel {
namespace {

class DialUpQueueLinkTest : public ::testing::Test {
protected:
    DialUpQueueLinkTest() { test::publishDialUpSettings("My ISP", 2); }

    // A start of the queue waiting for the line: its answers, in order.
    std::function<void(bool)> waiter(QList<bool>& answers) {
        return [&answers](bool up) { answers << up; };
    }

    // Moves the clock by `ms` in the dialer's ticks; the pause between attempts is 10 s.
    void pass(int ms) {
        for (int t = 0; t < ms; t += Dialer::kTickMs) {
            now += Dialer::kTickMs;
            link.dialer().tick();
        }
    }

    test::ScopedSettings restore;
    qint64 now = 1'000'000;
    test::ScriptedDialUp line;
    bool running = false;
    int resumed = 0;
    QStringList messages;
    DialUpQueueLink link{line,
                         {[this] { return running; }, [this] { ++resumed; }, [](const QString&) {},
                          [this](const QString& text) { messages << text; }},
                         [this] { return now; }};
};

TEST_F(DialUpQueueLinkTest, OneDialAnswersEveryWaitingStartOnce) {
    QList<bool> first, second;
    link.dial(waiter(first));
    link.dial(waiter(second));
    EXPECT_EQ(line.dials, 1);
    EXPECT_FALSE(link.connectionUp());

    line.bringUp();
    EXPECT_EQ(first, QList<bool>{true});
    EXPECT_EQ(second, QList<bool>{true});
    EXPECT_TRUE(link.connectionUp());
    EXPECT_TRUE(link.hasConnections());

    // A start while the line is up is answered at once, undialled.
    QList<bool> third;
    link.dial(waiter(third));
    EXPECT_EQ(third, QList<bool>{true});
    EXPECT_EQ(line.dials, 1);
}

TEST_F(DialUpQueueLinkTest, GivingUpAndCancellingAnswerNo) {
    QList<bool> answers;
    link.dial(waiter(answers));
    line.fail(DialFailureKind::ModemBusy);
    pass(11'000);
    EXPECT_EQ(line.dials, 2);
    EXPECT_TRUE(answers.isEmpty()) << "the second attempt is still to come";
    line.fail(DialFailureKind::ModemBusy);
    pass(1'000);
    EXPECT_EQ(answers, QList<bool>{false});

    // A later start dials afresh; Cancel answers it.
    QList<bool> cancelled;
    link.dial(waiter(cancelled));
    EXPECT_EQ(line.dials, 3);
    link.dialer().Cancel();
    EXPECT_EQ(cancelled, QList<bool>{false});
}

TEST_F(DialUpQueueLinkTest, ADropWhileDownloadsRunRedialsAndReconnectsThem) {
    QList<bool> answers;
    link.dial(waiter(answers));
    line.bringUp();
    running = true;

    line.drop();
    pass(11'000);
    EXPECT_EQ(line.dials, 2);
    line.bringUp();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(answers, QList<bool>{true});

    // Nothing running: a drop is left alone.
    running = false;
    line.drop();
    pass(20'000);
    EXPECT_EQ(line.dials, 2);
}

TEST_F(DialUpQueueLinkTest, HangsUpEveryDialUpLineOfTheEntry) {
    link.hangUpAll();
    EXPECT_EQ(line.hungUpAll, QStringList{"My ISP"});
}

}  // namespace
}  // namespace vantrel
