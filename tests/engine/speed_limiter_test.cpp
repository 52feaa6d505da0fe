// The speed limit: what each second releases, when throttled connections read again, and how
// its hold and the writer's hold on a connection stay apart.

#include "engine/speed_limiter.h"

#include <gtest/gtest.h>

#include <QObject>
#include <memory>

#include "engine/vt_client.h"
#include "fake_network.h"

namespace vantrel {
namespace {

// A limiter on a clock the test moves; `second` settles after `ms` of it.
struct LimiterOnAClock {
    qint64 now = 5000;
    SpeedLimiter limiter{[this] { return now; }};

    qint64 second(bool anyRunning = true, qint64 ms = 1000) {
        now += ms;
        return limiter.settle(anyRunning);
    }
};

TEST(SpeedLimiter, EachSecondReleasesTheLimitAndResumesBelowTwiceIt) {
    LimiterOnAClock f;
    SpeedLimiter& limiter = f.limiter;
    limiter.setLimit(1000);
    QObject guard;
    int resumed = 0;
    EXPECT_TRUE(limiter.count(800));
    EXPECT_FALSE(limiter.count(2000));  // 2800 pending: past the limit
    limiter.waitForRoom(&guard, [&] {
        ++resumed;
        return true;
    });
    EXPECT_TRUE(limiter.holdingBack());
    // Each second releases the limit; at 1800 pending (< 2000) the connection reads again.
    EXPECT_EQ(f.second(), 1000);
    EXPECT_EQ(limiter.PendingBytes(), 1800);
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(f.second(), 1000);
    EXPECT_EQ(f.second(), 800);
    EXPECT_EQ(limiter.TotalBytesRead(), 2800);
    EXPECT_FALSE(limiter.holdingBack());
}

TEST(SpeedLimiter, StaysBehindWhileMoreThanTwiceTheLimitIsPending) {
    LimiterOnAClock f;
    SpeedLimiter& limiter = f.limiter;
    limiter.setLimit(1000);
    QObject guard;
    int resumed = 0;
    limiter.count(5000);
    limiter.waitForRoom(&guard, [&] { return ++resumed > 0; });
    f.second();  // 4000 pending
    f.second();  // 3000
    EXPECT_EQ(resumed, 0);
    f.second();  // 2000: not below twice the limit yet
    EXPECT_EQ(resumed, 0);
    f.second();
    EXPECT_EQ(resumed, 1);
    // When nothing runs any more, whatever is pending goes at once.
    limiter.count(7000);
    EXPECT_EQ(f.second(false), 8000);
}

// A settlement releases what the time since the one before allows: a late one more than the
// limit, one past a stall (a suspend) no more than two seconds' worth.
TEST(SpeedLimiter, ASettlementReleasesTheTimeThatReallyPassed) {
    const struct {
        qint64 sinceLastMs;
        qint64 released;
    } cases[] = {{1000, 1000}, {1250, 1250}, {600, 600}, {9000, 2000}};
    for (const auto& c : cases) {
        LimiterOnAClock f;
        f.limiter.setLimit(1000);
        f.limiter.count(10000);
        EXPECT_EQ(f.second(true, c.sinceLastMs), c.released) << c.sinceLastMs;
    }
}

// A fast connection against a limiter whose "second" runs late, as the timer that settles
// does on a busy machine. Whatever the real length of a second, the bytes read keep to the
// limit over real time, not to the limit per settlement. (Reads come in bursts after each
// settlement: measured over a long stretch, so that where it cuts a burst hardly counts.)
TEST(SpeedLimiter, KeepsTheRateWhenTheSettlementRunsLate) {
    constexpr qint64 kLimit = 1 << 20;
    constexpr qint64 kStepMs = 5;
    constexpr qint64 kReachPerStep = 2 * kLimit * kStepMs / 1000;  // twice the limit
    constexpr qint64 kMeasuredMs = 100000;
    for (const qint64 secondMs : {1000, 1100, 1300, 1900}) {
        LimiterOnAClock f;
        SpeedLimiter& limiter = f.limiter;
        limiter.setLimit(kLimit);
        QObject guard;
        bool held = false;
        qint64 read = 0;
        qint64 readAtStart = 0;
        const qint64 start = f.now + 2000;
        qint64 nextSettlement = f.now + secondMs;
        while (f.now < start + kMeasuredMs) {
            if (f.now == start) readAtStart = read;
            if (f.now >= nextSettlement) {
                limiter.settle(true);
                nextSettlement += secondMs;
            }
            for (qint64 wanted = kReachPerStep; !held && wanted > 0;) {
                const qint64 chunk = limiter.allowance(std::min<qint64>(wanted, 64 * 1024));
                wanted -= chunk;
                read += chunk;
                if (limiter.count(chunk)) continue;
                held = true;
                limiter.waitForRoom(&guard, [&] {
                    held = false;
                    return true;
                });
            }
            f.now += kStepMs;
        }
        const double rate = double(read - readAtStart) * 1000 / kMeasuredMs;
        EXPECT_NEAR(rate / kLimit, 1.0, 0.05) << "a second of " << secondMs << " ms";
    }
}

TEST(SpeedLimiter, AConnectionThatMustWaitLongerStaysAndOneThatIsGoneIsForgotten) {
    LimiterOnAClock f;
    SpeedLimiter& limiter = f.limiter;
    limiter.setLimit(100);
    auto gone = std::make_unique<QObject>();
    QObject staying;
    int goneCalls = 0;
    int stayingCalls = 0;
    limiter.count(150);
    limiter.waitForRoom(gone.get(), [&] { return ++goneCalls > 0; });
    limiter.waitForRoom(&staying, [&] { return ++stayingCalls > 1; });
    gone.reset();
    f.second();
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(stayingCalls, 1);
    EXPECT_EQ(limiter.throttledCount(), 1);
    f.second();
    EXPECT_EQ(stayingCalls, 2);
    EXPECT_EQ(limiter.throttledCount(), 0);
}

TEST(SpeedLimiter, AReadTakesNoMoreThanTheBudgetLeft) {
    LimiterOnAClock f;
    SpeedLimiter& limiter = f.limiter;
    EXPECT_EQ(limiter.allowance(512 * 1024), 512 * 1024);  // no limit
    EXPECT_TRUE(limiter.count(1 << 30));
    limiter.setLimit(100000);
    f.second(false);
    EXPECT_EQ(limiter.allowance(512 * 1024), 100000);
    limiter.count(99000);
    EXPECT_EQ(limiter.allowance(512 * 1024), 4096);  // at least a small read
    EXPECT_EQ(limiter.allowance(100), 100);
    // The budget grows with the time since the settlement, up to a second's worth more.
    f.now += 250;
    EXPECT_EQ(limiter.allowance(512 * 1024), 26000);
    EXPECT_TRUE(limiter.count(26000));
    f.now += 5000;
    EXPECT_EQ(limiter.allowance(512 * 1024), 75000);
    // Lifting the limit lets every throttled connection go.
    QObject guard;
    int resumed = 0;
    EXPECT_FALSE(limiter.count(80000));
    limiter.waitForRoom(&guard, [&] { return ++resumed > 0; });
    limiter.setLimit(0);
    EXPECT_EQ(resumed, 1);
}

// One flag used to serve the writer's back-pressure and the speed limit: either one letting
// a connection go released the other's hold too.
TEST(ReadHolds, AConnectionReadsOnlyWhenEveryHoldIsReleased) {
    test::FakeServer server(1000);
    TVTClient c(server.makeWorker(), "HTTP1");
    c.hold(ReadHold::kWriter);
    c.hold(ReadHold::kSpeedLimit);
    EXPECT_TRUE(c.worker().Suspend());
    c.release(ReadHold::kSpeedLimit);
    EXPECT_TRUE(c.worker().Suspend());
    EXPECT_TRUE(c.held(ReadHold::kWriter));
    c.hold(ReadHold::kJobSpeedLimit);
    c.release(ReadHold::kWriter);
    EXPECT_TRUE(c.worker().Suspend());
    c.release(ReadHold::kJobSpeedLimit);
    EXPECT_FALSE(c.worker().Suspend());
}

}  // namespace
}  // namespace vantrel
