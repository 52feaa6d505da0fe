/*
 * Checks HostResolver against a FakeBackend instead of the system resolver, run on the fixture's
 * own QThreadPool, with a clock that reads the fixture's `now`. Each Request names an owner
 * object, a number and a host, and hands over a callback. A Waiter collects what that callback
 * receives. Answers come as posted events, so drain() first waits out the pool and then delivers
 * them. Lookup reads only the cache and never waits, which lets a test see what has been stored at
 * each step.
 */
#include "protocols/host_resolver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <memory>

// Makes GoogleTest print a QHostAddress as its text, so failed comparisons of address lists can be
// read.
inline void PrintTo(const QHostAddress& address, std::ostream* out) {
    *out << address.toString().toStdString();
}

namespace vantrel {
namespace {

using Addresses = HostResolver::Addresses;

Addresses addresses(std::initializer_list<const char*> texts) {
    Addresses list;
    for (const char* text : texts)
        list.append(QHostAddress(QString::fromLatin1(text)));
    return list;
}

// Stands in for the system resolver: counts its calls, answers from a table, and can be held
// inside the call to keep a lookup running.
class FakeBackend {
public:
    void setAnswer(const QString& name, const Addresses& found) {
        const QMutexLocker lock(&mutex_);
        answers_.insert(name, found);
    }
    void hold() { held_ = true; }
    void letOneThrough() { gate_.release(); }
    // Lets every held call return, now and later.
    void release() {
        held_ = false;
        gate_.release(1000);
    }
    bool waitUntilCalled() { return entered_.tryAcquire(1, 5000); }
    int calls() const { return calls_; }

    // Runs on pool threads, and captures `this`, so the fake must outlive every lookup; the
    // fixture's member order makes sure of that.
    HostResolver::Backend backend() {
        return [this](const QString& name) {
            // Each call signals `entered_` once, so each waitUntilCalled() is matched to one
            // backend call.
            ++calls_;
            entered_.release();
            // `held_` is read when the call begins, so release() also lets later calls pass
            // without waiting, while letOneThrough() frees just one call that is already waiting.
            if (held_) gate_.acquire();
            const QMutexLocker lock(&mutex_);
            // QHash::value gives an empty list for a name with no answer set, which is how the
            // fake answers "not found".
            return answers_.value(name);
        };
    }

private:
    // Atomic because the pool threads write it while the test thread reads it through calls().
    std::atomic<int> calls_{0};
    std::atomic<bool> held_{false};
    QSemaphore entered_;
    QSemaphore gate_;
    // Guards `answers_`, which setAnswer changes on the test thread while the backend reads it on
    // pool threads.
    QMutex mutex_;
    QHash<QString, Addresses> answers_;
};

// Collects the answers one waiter receives.
class Waiter : public QObject {
public:
    // A QObject, so it can serve as the owner that Request ties each answer to.
    HostResolver::Answer record() {
        return [this](const Addresses& found) { answers.append(found); };
    }
    QList<Addresses> answers;
};

class HostResolverTest : public ::testing::Test {
protected:
    // Releasing first lets every held backend call return, so waitForDone cannot hang on a lookup
    // that is still held.
    void TearDown() override {
        fake.release();
        pool.waitForDone();
    }

    // The clock lambda reads `now` through `this`, so a test that moves `now` after creating a
    // resolver changes what that resolver sees.
    std::unique_ptr<HostResolver> makeResolver() {
        return std::make_unique<HostResolver>(
            fake.backend(), [this] { return now; }, &pool);
    }

    // Lets running lookups end and their answers arrive.
    void drain() {
        pool.waitForDone();
        // Lookups finish on the pool but answer through posted events; only this call delivers
        // them to the waiters on the test thread.
        QCoreApplication::sendPostedEvents();
    }

    // Declared in this order so that the pool, destroyed before the fake, waits for lookups
    // still using it.
    FakeBackend fake;
    qint64 now = 1'000'000'000;
    QThreadPool pool;
    // Declared last, so that fake, now and pool exist before makeResolver uses them, and the
    // resolver is destroyed before any of them.
    std::unique_ptr<HostResolver> resolver = makeResolver();
};

// Accepted forms include short dotted quads ("127.1" fills the missing parts with zeros), hex and
// leading-zero octal parts ("017" is 15), and one plain number: 2130706433 = 127·16777216 + 1
// gives 127.0.0.1. Brackets are taken only around IPv6, and spaces, a fifth part, an empty part or
// a part above 255 each reject the name.
TEST(HostResolverLiteral, ReadsTheFormsOfAddressLiterals) {
    const struct {
        const char* name;
        const char* address;  // nullptr: not a literal
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"127.1", "127.0.0.1"},
        {"0x7f.0.0.1", "127.0.0.1"},
        {"017.0.0.1", "15.0.0.1"},
        {"2130706433", "127.0.0.1"},
        {"255.255.255.255", "255.255.255.255"},
        {"::1", "::1"},
        {"[::1]", "::1"},
        {"[2001:DB8::5]", "2001:db8::5"},
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
        {"", nullptr},
        {"localhost", nullptr},
        {"abc", nullptr},
        {"1.2.3.4 x", nullptr},
        {" 1.2.3.4", nullptr},
        {"1.2.3.4.5", nullptr},
        {"256.0.0.1", nullptr},
        {"1..2", nullptr},
        {"[1.2.3.4]", nullptr},
        {"[::1", nullptr},
        {"::g", nullptr},
        {"[]", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto literal = HostResolver::addressLiteral(QString::fromLatin1(c.name));
        if (c.address) {
            ASSERT_TRUE(literal.has_value());
            EXPECT_EQ(*literal, QHostAddress(QString::fromLatin1(c.address)));
        } else {
            EXPECT_FALSE(literal.has_value());
        }
    }
}

TEST_F(HostResolverTest, AnswersALiteralLaterWithoutALookup) {
    EXPECT_EQ(resolver->Lookup("[::1]"), addresses({"::1"}));

    Waiter waiter;
    // A literal is answered without the backend, yet still through a posted event, never from
    // inside Request, so the caller's state is set up before its callback runs.
    resolver->Request(&waiter, 1, "10.1.2.3", waiter.record());
    EXPECT_TRUE(waiter.answers.isEmpty()) << "answered inside Request";
    drain();
    EXPECT_EQ(waiter.answers, QList<Addresses>{addresses({"10.1.2.3"})});
    EXPECT_EQ(fake.calls(), 0);
}

TEST_F(HostResolverTest, TenWaitersShareOneLookup) {
    const Addresses found = addresses({"192.0.2.7", "2001:db8::7"});
    fake.setAnswer("files.example", found);
    fake.hold();
    Waiter waiters[10];
    for (Waiter& waiter : waiters)
        resolver->Request(&waiter, 1, "files.example", waiter.record());
    ASSERT_TRUE(fake.waitUntilCalled());
    // While the one lookup is held, nothing is cached yet, so Lookup finds nothing even though ten
    // waiters are queued.
    EXPECT_FALSE(resolver->Lookup("files.example").has_value());

    fake.release();
    drain();
    EXPECT_EQ(fake.calls(), 1);
    for (const Waiter& waiter : waiters)
        EXPECT_EQ(waiter.answers, QList<Addresses>{found});
    EXPECT_EQ(resolver->Lookup("files.example"), found);
}

TEST_F(HostResolverTest, EachMessageWaitsForOneName) {
    fake.setAnswer("slow.example", addresses({"192.0.2.1"}));
    fake.hold();
    Waiter first, second;
    resolver->Request(&first, 1, "slow.example", first.record());
    ASSERT_TRUE(fake.waitUntilCalled());
    // The same owner and number asking again for the same name still gets one answer; asking for
    // another name drops the pending one, so `first` gets only the literal.
    resolver->Request(&first, 1, "slow.example", first.record());  // already on its way
    resolver->Request(&second, 2, "slow.example", second.record());
    resolver->Request(&first, 1, "10.9.8.7", first.record());  // gives up slow.example

    fake.release();
    drain();
    EXPECT_EQ(fake.calls(), 1);
    EXPECT_EQ(first.answers, QList<Addresses>{addresses({"10.9.8.7"})});
    EXPECT_EQ(second.answers, QList<Addresses>{addresses({"192.0.2.1"})});
}

TEST_F(HostResolverTest, ACancelledLookupStillFillsTheCacheAndCanBeJoined) {
    fake.setAnswer("slow.example", addresses({"192.0.2.1"}));
    fake.hold();
    Waiter gone, late;
    resolver->Request(&gone, 1, "slow.example", gone.record());
    ASSERT_TRUE(fake.waitUntilCalled());
    // Cancel removes just this waiter. The lookup goes on, stores its result, and `late` joins it
    // without a second backend call.
    resolver->Cancel(&gone, 1);
    resolver->Request(&late, 1, "slow.example", late.record());

    fake.release();
    drain();
    EXPECT_EQ(fake.calls(), 1);
    EXPECT_TRUE(gone.answers.isEmpty());
    EXPECT_EQ(late.answers, QList<Addresses>{addresses({"192.0.2.1"})});
    EXPECT_EQ(resolver->Lookup("slow.example"), addresses({"192.0.2.1"}));
}

TEST_F(HostResolverTest, CacheEntriesLastATenthOfADay) {
    const struct {
        qint64 elapsed;
        bool fresh;
    } cases[] = {
        {0, true},
        {HostResolver::kMaxAgeMs, true},
        {-HostResolver::kMaxAgeMs, true},
        {HostResolver::kMaxAgeMs + 1, false},
        {-HostResolver::kMaxAgeMs - 1, false},  // the clock was set back
    };
    fake.setAnswer("host.example", addresses({"192.0.2.1"}));
    // A fresh resolver for each case keeps earlier entries out, and `now` is reset before the
    // request because the previous case moved it. Ages of exactly ±kMaxAgeMs still count as fresh;
    // one millisecond more either way does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        const auto own = makeResolver();
        Waiter waiter;
        now = 1'000'000'000;
        own->Request(&waiter, 1, "host.example", waiter.record());
        drain();
        now += c.elapsed;
        EXPECT_EQ(own->Lookup("host.example").has_value(), c.fresh);
    }
}

TEST_F(HostResolverTest, ResolvesAnOldNameAgainAndReplacesIt) {
    fake.setAnswer("Host.example", addresses({"192.0.2.1"}));
    Waiter waiter;
    resolver->Request(&waiter, 1, "Host.example", waiter.record());
    drain();
    // The cache key is the name exactly as written, so a different letter case misses.
    EXPECT_FALSE(resolver->Lookup("host.example").has_value()) << "names are compared exactly";

    // Three hours is beyond kMaxAgeMs, so the entry is stale and the next request goes to the
    // backend and replaces it.
    now += 3 * 60 * 60 * 1000;
    fake.setAnswer("Host.example", addresses({"192.0.2.2"}));
    resolver->Request(&waiter, 1, "Host.example", waiter.record());
    drain();
    EXPECT_EQ(fake.calls(), 2);
    EXPECT_EQ(waiter.answers.last(), addresses({"192.0.2.2"}));
    EXPECT_EQ(resolver->Lookup("Host.example"), addresses({"192.0.2.2"}));
}

TEST_F(HostResolverTest, AnUnknownNameIsAnsweredEmptyAndNotCached) {
    Waiter waiter;
    resolver->Request(&waiter, 1, "nowhere.example", waiter.record());
    drain();
    // An empty answer reaches the waiter but is not stored, so the second request calls the
    // backend again.
    EXPECT_EQ(waiter.answers, QList<Addresses>{Addresses{}});
    EXPECT_FALSE(resolver->Lookup("nowhere.example").has_value());

    resolver->Request(&waiter, 1, "nowhere.example", waiter.record());
    drain();
    EXPECT_EQ(fake.calls(), 2);
    EXPECT_EQ(waiter.answers.size(), 2);
}

TEST_F(HostResolverTest, ImpossibleNamesAreNotLookedUp) {
    // Empty, one character too long, carrying CR/LF, DEL or the C1 control U+0085: each is
    // answered empty without reaching the backend, while a name of exactly kMaxNameLength is
    // looked up.
    const QString impossible[] = {
        QString(),
        QString(HostResolver::kMaxNameLength + 1, u'a'),
        QStringLiteral("evil.example\r\nX"),
        QStringLiteral("a\u007fb"),
        QStringLiteral("a\u0085b"),
    };
    for (const QString& name : impossible) {
        Waiter waiter;
        resolver->Request(&waiter, 1, name, waiter.record());
        drain();
        EXPECT_EQ(waiter.answers, QList<Addresses>{Addresses{}}) << name.toStdString();
    }
    EXPECT_EQ(fake.calls(), 0);

    Waiter waiter;
    resolver->Request(&waiter, 1, QString(HostResolver::kMaxNameLength, u'a'), waiter.record());
    drain();
    EXPECT_EQ(fake.calls(), 1);
}

TEST_F(HostResolverTest, AGoneWaiterIsNotAnswered) {
    fake.setAnswer("slow.example", addresses({"192.0.2.1"}));
    fake.hold();
    int calledAfterDeath = 0;
    const auto mustNotBeCalled = [&](const Addresses&) { ++calledAfterDeath; };
    auto slow = std::make_unique<QObject>();
    auto quick = std::make_unique<QObject>();
    Waiter survivor;
    resolver->Request(slow.get(), 1, "slow.example", mustNotBeCalled);
    resolver->Request(&survivor, 1, "slow.example", survivor.record());
    resolver->Request(quick.get(), 1, "10.0.0.1", mustNotBeCalled);
    ASSERT_TRUE(fake.waitUntilCalled());
    // Both owners die while their answers are pending: `slow` before its lookup ends, `quick` with
    // a literal answer that may already be posted. Neither callback may run.
    slow.reset();
    quick.reset();

    fake.release();
    drain();
    EXPECT_EQ(calledAfterDeath, 0);
    EXPECT_EQ(survivor.answers.size(), 1);
}

TEST_F(HostResolverTest, AResolverGoneDuringALookupAnswersNobody) {
    fake.hold();
    Waiter waiter;
    resolver->Request(&waiter, 1, "slow.example", waiter.record());
    resolver->Request(&waiter, 2, "10.0.0.1", waiter.record());
    ASSERT_TRUE(fake.waitUntilCalled());
    // Destroying the resolver drops both the held lookup's answer and the literal answer already
    // posted for number 2; the literal never reached the backend, hence one call.
    resolver.reset();

    fake.release();
    drain();
    EXPECT_EQ(fake.calls(), 1);
    EXPECT_TRUE(waiter.answers.isEmpty());
}

TEST_F(HostResolverTest, AskingAgainFromAnAnswerStartsAFreshLookup) {
    // A worker told "not found" may try the same name once more at once; that request must
    // wait for a new lookup, not be handed the answer being delivered.
    fake.hold();
    Waiter retrying, other;
    bool retried = false;
    resolver->Request(&retrying, 1, "flaky.example", [&](const Addresses& found) {
        retrying.answers.append(found);
        // std::exchange makes the retry happen only once. The first callback runs while `held_` is
        // still true, so the new request must start a second backend call that waits, not take the
        // empty answer being delivered.
        if (!std::exchange(retried, true))
            resolver->Request(&retrying, 1, "flaky.example", retrying.record());
    });
    resolver->Request(&other, 1, "flaky.example", other.record());
    ASSERT_TRUE(fake.waitUntilCalled());
    fake.letOneThrough();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.answers.isEmpty(); }, 5000));
    // Only the first, empty answer has arrived here; the second lookup is still held.
    EXPECT_EQ(retrying.answers.size(), 1);

    ASSERT_TRUE(fake.waitUntilCalled());
    fake.setAnswer("flaky.example", addresses({"192.0.2.9"}));
    fake.release();
    drain();
    EXPECT_EQ(fake.calls(), 2);
    EXPECT_EQ(retrying.answers, (QList<Addresses>{{}, addresses({"192.0.2.9"})}));
    EXPECT_EQ(other.answers.size(), 1);
}

TEST(HostResolverSystem, ResolvesLocalhost) {
    HostResolver resolver;
    Waiter waiter;
    resolver.Request(&waiter, 1, "localhost", waiter.record());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waiter.answers.isEmpty(); }, 20000));
    const Addresses found = waiter.answers.first();
    // The real system resolver is used, so the test only requires some loopback address among
    // those found, with no address listed twice, and the same list cached afterwards.
    EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                            [](const QHostAddress& address) { return address.isLoopback(); }))
        << found.size() << " addresses";
    for (const QHostAddress& address : found)
        EXPECT_EQ(found.count(address), 1);
    EXPECT_EQ(resolver.Lookup("localhost"), found);
}

}  // namespace
}  // namespace vantrel
