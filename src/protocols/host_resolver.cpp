#include "protocols/host_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <QMutex>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace vantrel {

namespace {

// Lookups mostly wait on the network, so many may run at once; the bound only stops a flood
// of names from starting threads without end.
constexpr int kMaxLookupThreads = 32;

// Kept apart from the global pool: a stalled name server must not hold up other background
// work, nor other work hold up connections.
class LookupPool : public QThreadPool {
public:
    LookupPool() { setMaxThreadCount(kMaxLookupThreads); }
};

QThreadPool& defaultPool() {
    static LookupPool pool;
    return pool;
}

qint64 monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The characters of the IPv4 forms inet_aton reads: decimal, octal and "0x" hexadecimal parts.
bool isIPv4LiteralChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || u == 'x' ||
           u == 'X' || u == '.';
}

}  // namespace

// The lookup threads post through this; the resolver clears it, under the lock, before it goes
// away, so a late lookup never posts to a dead object.
struct HostResolver::Link {
    explicit Link(HostResolver* owner) : resolver(owner) {}

    QMutex mutex;
    HostResolver* resolver;
};

HostResolver::HostResolver(QObject* parent) : HostResolver(nullptr, nullptr, nullptr, parent) {}

HostResolver::HostResolver(Backend backend, Clock clock, QThreadPool* pool, QObject* parent)
    : QObject(parent),
      backend_(backend ? std::move(backend) : Backend(&HostResolver::systemLookup)),
      clock_(clock ? std::move(clock) : Clock(&monotonicMs)),
      pool_(pool ? pool : &defaultPool()),
      link_(std::make_shared<Link>(this)) {}

HostResolver::~HostResolver() {
    // Answers already posted to this object are discarded with it.
    const QMutexLocker lock(&link_->mutex);
    link_->resolver = nullptr;
}

HostResolver& HostResolver::shared() {
    static HostResolver resolver;
    return resolver;
}

HostResolver::Addresses HostResolver::systemLookup(const QString& name) {
    if (!isAcceptableName(name)) return {};
    const QByteArray host = isAscii(name) ? name.toLatin1() : QUrl::toAce(name);
    if (host.isEmpty()) return {};

    // No AI_ADDRCONFIG: it hides loopback names on a machine without other interfaces, and
    // the system already sorts unreachable families last.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.constData(), nullptr, &hints, &found) != 0) return {};
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);

    Addresses addresses;
    for (const addrinfo* it = found; it; it = it->ai_next) {
        if (it->ai_family != AF_INET && it->ai_family != AF_INET6) continue;
        const QHostAddress address(it->ai_addr);
        if (!address.isNull() && !addresses.contains(address)) addresses.append(address);
    }
    return addresses;
}

std::optional<QHostAddress> HostResolver::addressLiteral(const QString& name) {
    QStringView text(name);
    const bool bracketed = text.size() >= 2 && text.front() == u'[' && text.back() == u']';
    if (bracketed) text = text.sliced(1, text.size() - 2);

    if (text.contains(u':')) {
        QHostAddress address;
        if (address.setAddress(text.toString()) &&
            address.protocol() == QAbstractSocket::IPv6Protocol)
            return address;
        return std::nullopt;
    }
    // inet_aton ignores whatever follows a blank, so only its own characters are passed on.
    if (bracketed || text.isEmpty() || text.size() > 64 ||
        !std::all_of(text.begin(), text.end(), isIPv4LiteralChar))
        return std::nullopt;
    in_addr address{};
    if (inet_aton(text.toLatin1().constData(), &address) == 0) return std::nullopt;
    return QHostAddress(ntohl(address.s_addr));
}

std::optional<HostResolver::Addresses> HostResolver::Lookup(const QString& name) {
    if (const auto literal = addressLiteral(name)) return Addresses{*literal};
    const auto entry = std::find_if(cache_.begin(), cache_.end(),
                                    [&](const TDNSRec& rec) { return rec.name == name; });
    if (entry == cache_.end()) return std::nullopt;
    // Either way round: a clock set back must not keep an entry for ever.
    if (std::abs(clock_() - entry->resolvedAt) <= kMaxAgeMs) return entry->addresses;
    cache_.erase(entry);
    return std::nullopt;
}

void HostResolver::Request(QObject* waiter, int message, const QString& name, Answer answer) {
    if (!waiter) return;
    const bool alreadyAsked = std::any_of(requests_.begin(), requests_.end(), [&](const auto& r) {
        return r.waiter == waiter && r.message == message && r.name == name;
    });
    if (alreadyAsked) return;
    Cancel(waiter, message);

    const quint64 ticket = nextTicket_++;
    requests_.push_back({ticket, waiter, message, name, std::move(answer)});
    if (lookingUp_.contains(name)) return;
    if (!isAcceptableName(name)) {
        postAnswer(ticket, {});
    } else if (const auto known = Lookup(name)) {
        postAnswer(ticket, *known);
    } else {
        startLookup(name);
    }
}

void HostResolver::Cancel(QObject* waiter, int message) {
    // Requests of waiters that are gone are dropped on the way.
    std::erase_if(requests_, [&](const TDNSReq& r) {
        return r.waiter.isNull() || (r.waiter == waiter && r.message == message);
    });
}

bool HostResolver::isAcceptableName(const QString& name) {
    return !name.isEmpty() && name.size() <= kMaxNameLength &&
           std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

void HostResolver::startLookup(const QString& name) {
    lookingUp_.insert(name);
    pool_->start([link = link_, backend = backend_, name] {
        const Addresses found = backend(name);
        const QMutexLocker lock(&link->mutex);
        if (HostResolver* resolver = link->resolver) {
            QMetaObject::invokeMethod(
                resolver, [resolver, name, found] { resolver->finishLookup(name, found); },
                Qt::QueuedConnection);
        }
    });
}

void HostResolver::finishLookup(const QString& name, const Addresses& found) {
    lookingUp_.remove(name);
    if (!found.isEmpty()) {
        // Entries of other names that have gone stale are dropped too, so the cache cannot
        // grow without end over a long session.
        const qint64 now = clock_();
        std::erase_if(cache_, [&](const TDNSRec& rec) {
            return rec.name == name || std::abs(now - rec.resolvedAt) > kMaxAgeMs;
        });
        cache_.push_back({name, found, now});
    }
    std::vector<quint64> tickets;
    for (const TDNSReq& request : requests_) {
        if (request.name == name) tickets.push_back(request.ticket);
    }
    deliver(tickets, found);
}

void HostResolver::postAnswer(quint64 ticket, const Addresses& addresses) {
    QMetaObject::invokeMethod(
        this, [this, ticket, addresses] { deliver({ticket}, addresses); }, Qt::QueuedConnection);
}

void HostResolver::deliver(const std::vector<quint64>& tickets, const Addresses& addresses) {
    const QPointer<HostResolver> self(this);
    for (const quint64 ticket : tickets) {
        // An earlier answer may have cancelled or replaced this request.
        const auto it = std::find_if(requests_.begin(), requests_.end(),
                                     [&](const TDNSReq& r) { return r.ticket == ticket; });
        if (it == requests_.end()) continue;
        const TDNSReq request = std::move(*it);
        requests_.erase(it);
        if (request.waiter) request.answer(addresses);
        if (!self) return;
    }
}

}  // namespace vantrel
