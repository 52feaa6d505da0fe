// What happens when the downloads are done: hanging up, exiting, shutting down, hibernating,
// each only when nothing is left to start.

#include "shell/end_of_queue.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include "common/message_table.h"
#include "queue_fixture.h"
#include "shell/confirmations.h"
#include "shell/dial_up_link.h"
#include "shell/external_dialer.h"

namespace vantrel {
namespace {

using Power = EndOfQueue::Power;
using Reason = EndOfQueue::Reason;
using test::QueueFixture;

class RecordingDialUp : public DialUpLink {
public:
    bool hasConnections() override { return true; }
    void hangUpAll() override { ++hangUps; }
    int hangUps = 0;
};

class EndOfQueueTest : public ::testing::Test {
protected:
    EndOfQueueTest() : confirmations(&ui), end(confirmations, dialUp, dialer) {}
    ~EndOfQueueTest() override { PublishSettings(TDataRec{}); }

    std::optional<EndOfQueue::CloseRequest> closeAfterQueueDone(bool lastStoppedByUser) {
        QSignalSpy closes(&end, &EndOfQueue::closeRequested);
        end.queueDone(lastStoppedByUser);
        if (closes.isEmpty()) return std::nullopt;
        return closes.first().first().value<EndOfQueue::CloseRequest>();
    }

    test::FakeUserInterface ui;
    Confirmations confirmations;
    RecordingDialUp dialUp;
    ExternalDialer dialer;
    EndOfQueue end;
};

TEST_F(EndOfQueueTest, WhatTheEndOfTheQueueDoes) {
    const struct {
        bool exitWhenDone, shutdownOnExit, hibernate, shutdownOnce, stoppedByUser;
        std::optional<Power> power;  // nullopt: nothing happens
        bool quit, shutdownExit;
        Reason reason;
    } cases[] = {
        {false, false, false, false, false, std::nullopt, false, false, Reason::kExitWhenDone},
        {true, false, false, false, false, Power::kNone, true, true, Reason::kExitWhenDone},
        {true, true, false, false, false, Power::kPowerOff, true, true, Reason::kExitWhenDone},
        // Hibernating leaves the program running; only an exit alone asks whether to quit.
        {true, true, true, false, false, Power::kHibernate, false, false, Reason::kExitWhenDone},
        {true, false, true, false, false, Power::kNone, true, false, Reason::kExitWhenDone},
        {false, false, false, true, false, Power::kPowerOff, true, true, Reason::kShutdownOnce},
        // The user stopped the last download: nothing ends.
        {true, true, false, false, true, std::nullopt, false, false, Reason::kExitWhenDone},
        {false, false, false, true, true, std::nullopt, false, false, Reason::kShutdownOnce},
    };
    for (const auto& c : cases) {
        TDataRec settings;
        settings.ExitWhenDone = c.exitWhenDone;
        settings.ShutdownOnExit = c.shutdownOnExit;
        settings.Hibernate = c.hibernate;
        PublishSettings(settings);
        EndOfQueue fresh(confirmations, dialUp, dialer);
        fresh.setShutdownOnce(c.shutdownOnce);
        QSignalSpy closes(&fresh, &EndOfQueue::closeRequested);
        fresh.queueDone(c.stoppedByUser);
        const std::string name = QStringLiteral("exit %1 shutdown %2 hibernate %3 once %4 user %5")
                                     .arg(c.exitWhenDone)
                                     .arg(c.shutdownOnExit)
                                     .arg(c.hibernate)
                                     .arg(c.shutdownOnce)
                                     .arg(c.stoppedByUser)
                                     .toStdString();
        ASSERT_EQ(closes.size(), c.power ? 1 : 0) << name;
        if (!c.power) continue;
        const auto request = closes.first().first().value<EndOfQueue::CloseRequest>();
        EXPECT_EQ(request.power, *c.power) << name;
        EXPECT_EQ(request.quit, c.quit) << name;
        EXPECT_EQ(request.shutdownExit, c.shutdownExit) << name;
        EXPECT_EQ(request.reason, c.reason) << name;
    }
}

TEST_F(EndOfQueueTest, HangingUpAsksAndHangsUpOnce) {
    TDataRec settings;
    settings.HangUp = false;
    PublishSettings(settings);
    end.setHangUpOnce(true);
    ui.yes = true;
    end.queueDone(false);
    EXPECT_EQ(dialUp.hangUps, 1);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions[0].text, Msg(18));
    EXPECT_EQ(ui.questions[0].item, 8);
    // "once" is used up.
    end.queueDone(false);
    EXPECT_EQ(dialUp.hangUps, 1);
    EXPECT_FALSE(end.hangUpOnce());

    // "always", with No remembered for the question: nothing is hung up, nothing asked.
    settings.HangUp = true;
    settings.cnfArrayItem[8] = "21";
    PublishSettings(settings);
    end.queueDone(false);
    EXPECT_EQ(dialUp.hangUps, 1);
    EXPECT_EQ(ui.questions.size(), 1);
}

TEST_F(EndOfQueueTest, OnceAndAlwaysOfOneButtonExcludeEachOther) {
    QSignalSpy saved(&end, &EndOfQueue::settingsChanged);
    end.setShutdownAlways(true);
    EXPECT_TRUE(CurrentSettings()->ExitWhenDone && CurrentSettings()->ShutdownOnExit);
    end.setShutdownOnce(true);
    EXPECT_FALSE(CurrentSettings()->ExitWhenDone || CurrentSettings()->ShutdownOnExit);
    EXPECT_TRUE(end.shutdownOnce());
    end.setShutdownAlways(true);
    EXPECT_FALSE(end.shutdownOnce());
    end.setHangUpOnce(true);
    end.setHangUpAlways(true);
    EXPECT_FALSE(end.hangUpOnce());
    end.setHangUpOnce(true);
    EXPECT_FALSE(CurrentSettings()->HangUp);
    EXPECT_GE(saved.size(), 4);
}

// The external dialer's commands run without a shell: what looks like shell syntax reaches the
// program as the text of its arguments.
TEST(ExternalDialer, CommandsRunWithoutAShell) {
    test::TempHome home;
    const QString script = home.path() + "/record.sh";
    // The record appears whole: written aside, then renamed.
    test::writeFile(script,
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                    "mv \"$0.tmp\" \"$0.out\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString marker = home.path() + "/substituted";
    const QString command =
        QStringLiteral("\"%1\" \"a;b\" \"$(touch %2)\" \"x y\" ; rm -rf /").arg(script, marker);
    ASSERT_TRUE(ExternalDialer::run(command));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(script + ".out"); }, 10000));
    EXPECT_EQ(test::readFile(script + ".out"),
              "a;b\n$(touch " + marker.toUtf8() + ")\nx y\n;\nrm\n-rf\n/\n");
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(ExternalDialer::run("   "));
}

TEST(ExternalDialer, WaitsTheIntervalBeforeTheLineCountsAsUp) {
    ExternalDialer dialer;
    QSignalSpy waiting(&dialer, &ExternalDialer::waiting);
    QSignalSpy dialled(&dialer, &ExternalDialer::dialled);
    dialer.dial("true", 2);
    EXPECT_TRUE(dialer.dialling());
    EXPECT_FALSE(dialer.connected());
    ASSERT_TRUE(dialled.wait(10000));
    EXPECT_TRUE(dialer.connected());
    EXPECT_EQ(waiting.first().first().toInt(), 2);
    dialer.hangUp("true");
    EXPECT_FALSE(dialer.connected());
}

class EndOfQueueWithJobsTest : public QueueFixture {};

// The end of the queue came while starts were still due (the pause between downloads, jobs
// waiting for the dial-up connection): the program exited, or the machine went down,
// mid-queue.
TEST_F(EndOfQueueWithJobsTest, NothingEndsWhileAStartIsDue) {
    settings.MaximumActiveDownloads = 1;
    settings.ExitWhenDone = true;
    settings.PauseBeforeNext = true;
    settings.PauseBeforeNextVal = 5.0 / 86400;
    makeManager();
    QSignalSpy closes(manager.get(), &DownloadManager::closeRequested);
    TDClass* first = add("first", Server::kAnswering);
    TDClass* second = add("second", Server::kAnswering);
    manager->startAllowed();
    settle();
    ASSERT_TRUE(first->Completed);
    EXPECT_EQ(closes.size(), 0);
    pass(6000);
    EXPECT_TRUE(second->Completed);
    // Its own pause has to pass too: something might have come to start by then.
    EXPECT_EQ(closes.size(), 0);
    pass(6000);
    EXPECT_EQ(closes.size(), 1);
}

TEST_F(EndOfQueueWithJobsTest, NothingEndsWhileJobsWaitForTheDialer) {
    settings.MaximumActiveDownloads = 1;
    settings.ExitWhenDone = true;
    settings.UseExternalDialer = true;
    settings.ExtDialerDial = "true";
    settings.ExtDialerInterval = 1;
    makeManager();
    QSignalSpy closes(manager.get(), &DownloadManager::closeRequested);
    TDClass* job = add("job", Server::kAnswering);
    manager->startAllowed();
    settle();
    EXPECT_EQ(manager->runner().DialWaitList().size(), 1);
    EXPECT_EQ(closes.size(), 0);
    ASSERT_TRUE(test::waitUntil([job] { return job->Running() || job->Completed; }, 10000));
    settle();
    EXPECT_TRUE(job->Completed);
    EXPECT_EQ(closes.size(), 1);
}

TEST_F(EndOfQueueWithJobsTest, AnAddCommandsExitWhenDoneEndsTheProgramAfterItsDownload) {
    QSignalSpy closes(manager.get(), &DownloadManager::closeRequested);
    TDClass* job = add("job", Server::kAnswering);
    job->flExitWhenDone = true;
    manager->startAllowed();
    settle();
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes.first().first().value<EndOfQueue::CloseRequest>().power, Power::kNone);
}

}  // namespace
}  // namespace vantrel
