// The dialer's decisions on a scripted dial-up service and a clock moved by hand: attempts,
// the pause between them, which failures allow another attempt, Cancel, and what happens to
// the downloads when the line comes up, drops and comes back.

#include "dialup/dialer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <initializer_list>

#include "common/message_table.h"
#include "dialup/dialer_host.h"
#include "support/scoped_settings.h"
#include "support/scripted_dial_up.h"

namespace vantrel {
namespace {

using test::ScriptedDialUp;

class RecordingHost : public DialerHost {
public:
    bool waiting = true;
    int started = 0;
    int resumed = 0;
    bool dropped = false;
    QStringList messages;
    QStringList statuses;

    bool downloadsWaiting() const override { return waiting; }
    void startParked() override { ++started; }
    void resumeRunning() override { ++resumed; }
    void dropParked() override {
        dropped = true;
        waiting = false;
    }
    void showStatus(const QString& text) override { statuses << text; }
    void showMessage(const QString& text) override { messages << text; }
};

// A dialer on the scripted service, DialTryes `tries` and DialInterval 10 s, its window in
// front of the user.
struct DialerRig {
    explicit DialerRig(int tries = 3) {
        test::publishDialUpSettings("My ISP", tries);
        dialer.setWindowActive(true);
    }

    // Moves the clock by `ms` in ticks of 250 ms.
    void pass(int ms) {
        for (int t = 0; t < ms; t += Dialer::kTickMs) {
            now += Dialer::kTickMs;
            dialer.tick();
        }
    }

    test::ScopedSettings restore;
    qint64 now = 1'000'000;
    ScriptedDialUp line;
    RecordingHost host;
    Dialer dialer{line, host, [this] { return now; }};
};

class DialerTest : public ::testing::Test, public DialerRig {};

// One step of a case's script.
enum class Step { Fail, FailNoRedial, FailLogin, Connect, Cancel, Wait };

struct DialerCase {
    const char* name;
    int tries;
    bool alreadyUp;
    std::initializer_list<Step> script;
    int dials, started, resumed;
    bool dropped;
    int hangUps;
    Dialer::State finalState;
    int finalMessage;  // what the progress line shows at the end; -1 empty, -2 not checked
};

// Each Wait drops a line that is up, then lets the ten seconds of DialInterval pass.
const DialerCase kCases[] = {
    {"a line already up starts the parked downloads undialled",
     3,
     true,
     {},
     0,
     1,
     0,
     false,
     0,
     Dialer::kWaiting,
     -1},
    {"one attempt and a busy line: no attempts left",
     1,
     false,
     {Step::Fail, Step::Wait},
     1,
     0,
     0,
     true,
     1,
     Dialer::kFinished,
     177},
    {"three attempts: two more dials after the pause",
     3,
     false,
     {Step::Fail, Step::Wait, Step::Fail, Step::Wait, Step::Fail, Step::Wait},
     3,
     0,
     0,
     true,
     3,
     Dialer::kFinished,
     177},
    {"a refused login is tried again and then succeeds",
     3,
     false,
     {Step::FailLogin, Step::Wait, Step::Connect},
     2,
     1,
     0,
     false,
     1,
     Dialer::kConnected,
     -2},
    {"an unknown profile is not tried again",
     3,
     false,
     {Step::FailNoRedial, Step::Wait},
     1,
     0,
     0,
     true,
     1,
     Dialer::kFinished,
     177},
    {"Cancel hangs up, drops the parked downloads and offers Close",
     3,
     false,
     {Step::Cancel, Step::Wait},
     1,
     0,
     0,
     true,
     1,
     Dialer::kFinished,
     176},
    {"a drop redials and resumes what ran",
     3,
     false,
     {Step::Connect, Step::Wait, Step::Connect},
     2,
     2,
     1,
     false,
     0,
     Dialer::kConnected,
     -2},
};

void PrintTo(const DialerCase& c, std::ostream* os) {
    *os << c.name;
}

class DialerCaseTest : public ::testing::TestWithParam<DialerCase> {};

TEST_P(DialerCaseTest, FollowsItsScript) {
    const DialerCase& c = GetParam();
    DialerRig f(c.tries);
    f.line.connectionsUp = c.alreadyUp ? 1 : 0;
    f.dialer.startWithDialing();
    for (Step step : c.script) {
        switch (step) {
            case Step::Fail:
                f.line.fail(DialFailureKind::ModemBusy);
                break;
            case Step::FailNoRedial:
                f.line.fail(DialFailureKind::UnknownProfile);
                break;
            case Step::FailLogin:
                f.line.fail(DialFailureKind::LoginFailed);
                break;
            case Step::Connect:
                f.line.bringUp();
                f.dialer.tick();
                break;
            case Step::Cancel:
                f.dialer.Cancel();
                break;
            case Step::Wait:
                if (f.dialer.state() == Dialer::kConnected) f.line.drop();
                f.pass(10'500);
                break;
        }
    }
    EXPECT_EQ(f.line.dials, c.dials);
    EXPECT_EQ(f.host.started, c.started);
    EXPECT_EQ(f.host.resumed, c.resumed);
    EXPECT_EQ(f.host.dropped, c.dropped);
    EXPECT_EQ(f.line.hangUps, c.hangUps);
    EXPECT_EQ(f.dialer.state(), c.finalState);
    if (c.finalMessage != -2) {
        EXPECT_EQ(f.dialer.view().system, c.finalMessage < 0 ? QString() : Msg(c.finalMessage));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DialerCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DialerCase>& param) {
                             QString name = QString::fromLatin1(param.param.name);
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

TEST_F(DialerTest, CountsTheSecondsDownBetweenAttempts) {
    dialer.startWithDialing();
    EXPECT_EQ(dialer.view().system, "Attempt No 1. Dialing...");
    EXPECT_TRUE(dialer.view().shown);
    line.fail(DialFailureKind::ModemBusy);
    EXPECT_EQ(dialer.view().lastError, "Error 23: The line is busy");
    dialer.tick();  // the line is released: the pause begins
    QStringList shown;
    for (int i = 0; i < 44; ++i) {
        pass(Dialer::kTickMs);
        if (shown.value(shown.size() - 1) != dialer.view().system) shown << dialer.view().system;
    }
    EXPECT_EQ(shown.first(), "Waiting between redial attempts - 10 sec");
    EXPECT_TRUE(shown.contains("Waiting between redial attempts - 9 sec"));
    EXPECT_TRUE(shown.contains("Waiting between redial attempts - 1 sec"));
    EXPECT_EQ(shown.last(), "Attempt No 2. Dialing...");
    EXPECT_EQ(line.dials, 2);
    // Ten counts and the attempt line: once a second, never more.
    EXPECT_EQ(shown.size(), 11);
}

TEST_F(DialerTest, AStartWhileThePauseRunsDoesNotDialAtOnce) {
    dialer.startWithDialing();
    line.fail(DialFailureKind::NoCarrier);
    pass(1000);
    dialer.startWithDialing();
    EXPECT_EQ(line.dials, 1);
    EXPECT_EQ(dialer.attempt(), 2);
}

TEST_F(DialerTest, NothingWaitingMeansNoRedialAfterADrop) {
    dialer.startWithDialing();
    line.bringUp();
    host.waiting = false;
    line.drop();
    EXPECT_FALSE(dialer.view().shown);
    pass(30'000);
    EXPECT_EQ(line.dials, 1);
    EXPECT_EQ(dialer.state(),
              Dialer::kWaiting);  // gave up and closed: the window was not looked at
}

TEST_F(DialerTest, AGivenUpDialerClosesItsWindowUnlessTheUserLooksAtIt) {
    dialer.setWindowActive(false);
    dialer.startWithDialing();
    line.fail(DialFailureKind::PermissionDenied);
    pass(250);
    EXPECT_EQ(host.dropped, 1);
    EXPECT_EQ(dialer.state(), Dialer::kWaiting);
    EXPECT_FALSE(dialer.view().shown);
    EXPECT_TRUE(dialer.view().system.isEmpty());
}

TEST_F(DialerTest, ALineThatWasUpBeforeIsWatchedUntilItDrops) {
    line.connectionsUp = 1;
    dialer.StartDialing();
    EXPECT_EQ(dialer.state(), Dialer::kConnected);
    EXPECT_EQ(host.started, 1);
    pass(5000);
    EXPECT_EQ(dialer.state(), Dialer::kConnected);
    // The line someone else brought up goes down while downloads run: the dialer dials.
    line.connectionsUp = 0;
    pass(10'500);
    EXPECT_EQ(line.dials, 1);
    line.bringUp();
    EXPECT_EQ(host.resumed, 1);
}

TEST_F(DialerTest, TheMissingServiceIsSaidOnceAndEndsDialling) {
    line.serviceThere = false;
    dialer.startWithDialing();
    line.fail(DialFailureKind::ServiceMissing, QString());
    EXPECT_EQ(dialer.view().lastError,
              "Error: NetworkManager not found. Dial up is not accessible.");
    pass(250);
    EXPECT_EQ(dialer.state(), Dialer::kFinished);
    dialer.Cancel();  // Close
    host.waiting = true;
    dialer.startWithDialing();
    EXPECT_EQ(host.messages, QStringList{"NetworkManager not found. Dial up is not accessible."});
}

TEST_F(DialerTest, LateEventsOfACancelledDialAreIgnored) {
    dialer.startWithDialing();
    dialer.Cancel();
    EXPECT_EQ(dialer.view().connectState, "Dialing aborted by user.");
    EXPECT_FALSE(dialer.view().buttonEnabled);
    line.bringUp();
    line.fail(DialFailureKind::ModemBusy);
    EXPECT_EQ(host.started, 0);
    pass(250);
    EXPECT_EQ(dialer.view().button, "Close");
    EXPECT_TRUE(dialer.view().buttonEnabled);
    dialer.Cancel();
    EXPECT_FALSE(dialer.view().shown);
    EXPECT_EQ(dialer.state(), Dialer::kWaiting);
}

}  // namespace
}  // namespace vantrel
