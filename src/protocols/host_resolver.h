#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace vantrel {

// Turns host names into addresses without ever blocking the thread that owns it. Address
// literals and names resolved in the last 2 h 24 min are answered from memory; any other name
// is resolved by a blocking lookup on a pool thread. Many connections of one download ask for
// the same host at the same moment, so only one lookup per name runs at a time and its answer
// goes to everyone waiting for that name.
//
// Waiters must live in the resolver's thread: answers are delivered there, from the event loop.
class HostResolver : public QObject {
    Q_OBJECT

public:
    using Addresses = QList<QHostAddress>;
    // Resolves one name, blocking; empty when the name is unknown. Runs on a pool thread, so it
    // must not touch the resolver or anything else owned by the event-loop thread.
    using Backend = std::function<Addresses(const QString& name)>;
    // Milliseconds on any fixed scale; only differences are used.
    using Clock = std::function<qint64()>;
    // An empty list means the name was not found.
    using Answer = std::function<void(const Addresses& addresses)>;

    // A resolved name is trusted for 0.1 day.
    static constexpr qint64 kMaxAgeMs = 8'640'000;
    // The longest name DNS can carry.
    static constexpr qsizetype kMaxNameLength = 253;

    // The system resolver, a monotonic clock and a pool shared by all resolvers of the process.
    explicit HostResolver(QObject* parent = nullptr);
    // Null arguments take the defaults above.
    HostResolver(Backend backend, Clock clock, QThreadPool* pool, QObject* parent = nullptr);
    ~HostResolver() override;

    // The program's resolver, shared by all connections. First called from the event-loop
    // thread.
    static HostResolver& shared();

    // The system resolver (getaddrinfo, IPv4 and IPv6), every address once, in its order.
    static Addresses systemLookup(const QString& name);

    // The address a literal stands for: IPv4 in any form inet_addr reads ("10.1.2.3", "10.1",
    // "0x0a.1.2.3"), or IPv6 with or without brackets.
    static std::optional<QHostAddress> addressLiteral(const QString& name);

    // Answers without blocking: a literal, or a name resolved recently enough. An entry that
    // is too old is forgotten. Nothing when the name must be resolved.
    std::optional<Addresses> Lookup(const QString& name);

    // Asks for the addresses of `name` on behalf of `waiter`. The answer always comes later,
    // from the event loop, never from inside this call; it is dropped if `waiter` is gone by
    // then. `message` tells apart the names one waiter waits for: asking again with the same
    // message for another name cancels the earlier request, and asking again for the same
    // name changes nothing (the first answer is on its way).
    void Request(QObject* waiter, int message, const QString& name, Answer answer);

    // Stops waiting. A lookup already running still finishes and fills the cache.
    void Cancel(QObject* waiter, int message);

private:
    // One cache entry.
    struct TDNSRec {
        QString name;
        Addresses addresses;
        qint64 resolvedAt;
    };
    // One request waiting for its answer.
    struct TDNSReq {
        quint64 ticket;
        QPointer<QObject> waiter;
        int message;
        QString name;
        Answer answer;
    };
    // What a lookup thread needs to find its way back; outlives the resolver.
    struct Link;

    static bool isAcceptableName(const QString& name);
    void startLookup(const QString& name);
    void finishLookup(const QString& name, const Addresses& found);
    void postAnswer(quint64 ticket, const Addresses& addresses);
    void deliver(const std::vector<quint64>& tickets, const Addresses& addresses);

    Backend backend_;
    Clock clock_;
    QThreadPool* pool_;
    std::shared_ptr<Link> link_;
    std::vector<TDNSRec> cache_;
    std::vector<TDNSReq> requests_;
    QSet<QString> lookingUp_;
    quint64 nextTicket_ = 1;
};

}  // namespace vantrel
