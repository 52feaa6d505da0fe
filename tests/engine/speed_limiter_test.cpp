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

TEST(SpeedLimiter, EachSecondReleasesTheLimitAndResumesBelowTwiceIt) {
    SpeedLimiter limiter;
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
    EXPECT_EQ(limiter.settle(true), 1000);
    EXPECT_EQ(limiter.PendingBytes(), 1800);
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(limiter.settle(true), 1000);
    EXPECT_EQ(limiter.settle(true), 800);
    EXPECT_EQ(limiter.TotalBytesRead(), 2800);
    EXPECT_FALSE(limiter.holdingBack());
}

TEST(SpeedLimiter, StaysBehindWhileMoreThanTwiceTheLimitIsPending) {
    SpeedLimiter limiter;
    limiter.setLimit(1000);
    QObject guard;
    int resumed = 0;
    limiter.count(5000);
    limiter.waitForRoom(&guard, [&] { return ++resumed > 0; });
    limiter.settle(true);  // 4000 pending
    limiter.settle(true);  // 3000
    EXPECT_EQ(resumed, 0);
    limiter.settle(true);  // 2000: not below twice the limit yet
    EXPECT_EQ(resumed, 0);
    limiter.settle(true);
    EXPECT_EQ(resumed, 1);
    // When nothing runs any more, whatever is pending goes at once.
    limiter.count(7000);
    EXPECT_EQ(limiter.settle(false), 8000);
}

TEST(SpeedLimiter, AConnectionThatMustWaitLongerStaysAndOneThatIsGoneIsForgotten) {
    SpeedLimiter limiter;
    limiter.setLimit(100);
    auto gone = std::make_unique<QObject>();
    QObject staying;
    int goneCalls = 0;
    int stayingCalls = 0;
    limiter.count(150);
    limiter.waitForRoom(gone.get(), [&] { return ++goneCalls > 0; });
    limiter.waitForRoom(&staying, [&] { return ++stayingCalls > 1; });
    gone.reset();
    limiter.settle(true);
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(stayingCalls, 1);
    EXPECT_EQ(limiter.throttledCount(), 1);
    limiter.settle(true);
    EXPECT_EQ(stayingCalls, 2);
    EXPECT_EQ(limiter.throttledCount(), 0);
}

TEST(SpeedLimiter, AReadTakesNoMoreThanTheBudgetLeft) {
    SpeedLimiter limiter;
    EXPECT_EQ(limiter.allowance(512 * 1024), 512 * 1024);  // no limit
    EXPECT_TRUE(limiter.count(1 << 30));
    limiter.setLimit(100000);
    limiter.settle(false);
    EXPECT_EQ(limiter.allowance(512 * 1024), 100000);
    limiter.count(99000);
    EXPECT_EQ(limiter.allowance(512 * 1024), 4096);  // at least a small read
    EXPECT_EQ(limiter.allowance(100), 100);
    // Lifting the limit lets every throttled connection go.
    QObject guard;
    int resumed = 0;
    limiter.count(10000);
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
