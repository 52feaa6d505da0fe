// The tunnel handshakes read to their replies' own length, whatever the reads: a reply in
// pieces is not taken twice, a long bound address is not taken for data, and the bytes a
// proxy sends after its reply reach the protocol inside.

#include <gtest/gtest.h>

#include "protocols/proxy_handshake.h"

namespace vantrel {
namespace {

using Kind = ProxyHandshake::Kind;
using State = ProxyHandshake::State;

// The same text fills both the name and the address. For a host name the QHostAddress is null,
// which leaves the handshake only the name to send.
ProxyHandshake::Target target(const char* host, quint16 port = 21) {
    return {QString::fromLatin1(host), QHostAddress(QString::fromLatin1(host)), port};
}

// Feeds the reply one byte at a time; returns every step that was not "waiting, nothing to
// send".
std::vector<ProxyHandshake::Step> feedBytewise(ProxyHandshake& handshake, const QByteArray& reply) {
    // Collects the steps that matter, so the caller can count the requests sent and see the final
    // state.
    std::vector<ProxyHandshake::Step> steps;
    for (const char c : reply) {
        ProxyHandshake::Step step = handshake.feed(QByteArrayView(&c, 1));
        // A step is kept if it sends something or leaves the waiting state. A reply that needs
        // nothing sent until it is complete therefore adds no steps.
        if (step.state != State::kWaiting || !step.send.isEmpty()) steps.push_back(step);
        // Stops at the first final state, so bytes after the reply are never fed and the last
        // step's rest stays empty.
        if (step.state != State::kWaiting) break;
    }
    return steps;
}

TEST(ProxyHandshake, Socks5ReadsEachReplyToItsLengthAcrossReads) {
    ProxyHandshake handshake(Kind::kSocks5, target("example.org", 443), {"user", "pw"});
    // With a login given, this greeting is what start() must return before anything is fed.
    EXPECT_EQ(handshake.start(), QByteArray("\x05\x01\x02", 3));
    // Method, login, then a reply whose bound address is a 20-byte name, then an FTP greeting.
    const QByteArray reply = QByteArray("\x05\x02", 2) + QByteArray("\x01\x00", 2) +
                             QByteArray("\x05\x00\x00\x03\x14", 5) + QByteArray(20, 'b') +
                             QByteArray("\x00\x15", 2) + "220 ready\r\n";
    // Three steps: the login request, the connect request, and establishment after the last byte
    // of the port.
    const std::vector<ProxyHandshake::Step> steps = feedBytewise(handshake, reply);
    ASSERT_EQ(steps.size(), 3u);
    // Each login field is preceded by its length: 4 for "user", 2 for "pw".
    EXPECT_EQ(steps[0].send, QByteArray("\x01\x04user\x02pw", 9));
    // The host goes as a name preceded by its length, 0x0b = 11 for "example.org", followed by the
    // port 443 as the two big-endian bytes 0x01 0xbb.
    EXPECT_EQ(steps[1].send, QByteArray("\x05\x01\x00\x03\x0b", 5) + "example.org" +
                                 QByteArray("\x01\xbb", 2));
    EXPECT_EQ(steps[2].state, State::kEstablished);
    EXPECT_TRUE(steps[2].rest.isEmpty()) << "fed byte by byte, nothing came after the reply";

    // The same in one read: the greeting comes back as the rest.
    ProxyHandshake whole(Kind::kSocks5, target("example.org", 443), {"user", "pw"});
    whole.start();
    // Three feeds: the method reply, then the login reply, then the connect reply together with
    // the greeting. If the 20-byte bound name were misread, the greeting would be lost or
    // duplicated in rest.
    whole.feed(reply.left(2));
    whole.feed(reply.mid(2, 2));
    const ProxyHandshake::Step last = whole.feed(reply.mid(4));
    EXPECT_EQ(last.state, State::kEstablished);
    EXPECT_EQ(last.rest, "220 ready\r\n");
}

// Without a login, start() offers only the one method. The address then takes one of three forms:
// four bytes for an IPv4 literal, sixteen for an IPv6 literal, or a length-prefixed name. Port 21
// follows as 0x00 0x15.
TEST(ProxyHandshake, Socks5AddressForms) {
    const struct {
        const char* host;
        QByteArray address;
    } cases[] = {
        {"10.1.2.3", QByteArray("\x01\x0a\x01\x02\x03", 5)},
        {"::1", QByteArray(1, 4) + QByteArray(15, 0) + QByteArray(1, 1)},
        {"ftp.example", QByteArray("\x03\x0b", 2) + "ftp.example"},
    };
    for (const auto& c : cases) {
        ProxyHandshake handshake(Kind::kSocks5, target(c.host, 21), {});
        EXPECT_EQ(handshake.start(), QByteArray("\x05\x01\x00", 3));
        const ProxyHandshake::Step step = handshake.feed(QByteArray("\x05\x00", 2));
        EXPECT_EQ(step.send, QByteArray("\x05\x01\x00", 3) + c.address + QByteArray("\x00\x15", 2))
            << c.host;
    }
}

// A 60-byte user and a 50-byte password are each cut to 47 bytes, and each length byte then reads
// 47.
TEST(ProxyHandshake, Socks5LoginsAreCutTo47Bytes) {
    ProxyHandshake handshake(Kind::kSocks5, target("h"), {QString(60, 'u'), QString(50, 'p')});
    handshake.start();
    const ProxyHandshake::Step step = handshake.feed(QByteArray("\x05\x02", 2));
    EXPECT_EQ(step.send, QByteArray(1, 1) + char(47) + QByteArray(47, 'u') + char(47) + QByteArray(47, 'p'));
}

// Refusals of authentication map to 407 and every other failure to 500. The SOCKS4 case fails
// because the first byte of its reply is 0x04, where a grant starts with 0x00. An HTTP 403 becomes
// 500 rather than being passed through.
TEST(ProxyHandshake, RefusalsAndWrongVersionsFail) {
    const struct {
        Kind kind;
        const char* user;
        QByteArray reply;
        int status;
    } cases[] = {
        {Kind::kSocks5, "", QByteArray("\x05\xff", 2), 407},
        {Kind::kSocks5, "u", QByteArray("\x05\x02\x01\x01", 4), 407},
        {Kind::kSocks5, "", QByteArray("\x04\x00", 2), 500},
        {Kind::kSocks5, "", QByteArray("\x05\x00\x05\x05\x00\x01", 6), 500},
        {Kind::kSocks4, "", QByteArray("\x04\x5a\x00\x00\x00\x00\x00\x00", 8), 500},
        {Kind::kConnect, "", "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n", 407},
        {Kind::kConnect, "", "HTTP/1.1 403 Forbidden\r\n\r\n", 500},
    };
    for (const auto& c : cases) {
        ProxyHandshake handshake(c.kind, target("127.0.0.1"), {QString::fromLatin1(c.user), "p"});
        handshake.start();
        ProxyHandshake::Step step;
        // Fed one byte at a time, so a failure must be reported as soon as enough bytes have come
        // in, without waiting for more.
        for (const char b : c.reply) {
            step = handshake.feed(QByteArrayView(&b, 1));
            if (step.state != State::kWaiting) break;
        }
        EXPECT_EQ(step.state, State::kFailed) << c.reply.toHex().constData();
        EXPECT_EQ(step.failStatus, c.status) << c.reply.toHex().constData();
    }
}

TEST(ProxyHandshake, Socks4GrantsOrLeavesARefusalToTheTimeOut) {
    ProxyHandshake granted(Kind::kSocks4, target("127.0.0.1", 0x1234), {});
    EXPECT_EQ(granted.start(), QByteArray("\x04\x01\x12\x34\x7f\x00\x00\x01SSL\x00", 12));
    const std::vector<ProxyHandshake::Step> steps =
        feedBytewise(granted, QByteArray("\x00\x5a\x00\x00\x00\x00\x00\x00", 8) + "220 hi\r\n");
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().state, State::kEstablished);

    ProxyHandshake refused(Kind::kSocks4, target("127.0.0.1"), {});
    refused.start();
    // A refused SOCKS4 reply does not fail the handshake: it stays waiting, and the caller's
    // time-out ends it.
    EXPECT_EQ(refused.feed(QByteArray("\x00\x5b\x00\x00\x00\x00\x00\x00", 8)).state, State::kWaiting);

    ProxyHandshake named(Kind::kSocks4, {"example.org", {}, 21}, {});
    named.start();
    // With only a name and a null address, SOCKS4 has nothing it can send, so start() already
    // leaves the handshake failed.
    EXPECT_EQ(named.state(), State::kFailed) << "SOCKS4 needs an IPv4 address";
}

TEST(ProxyHandshake, ConnectPassesOnWhatFollowsItsReply) {
    ProxyHandshake handshake(Kind::kConnect, target("::1", 8443), {"me", "secret", "Agent/1"});
    // An IPv6 host is bracketed in both the request line and Host. The third credential field
    // becomes User-Agent, and the first two are sent as Basic credentials.
    EXPECT_EQ(handshake.start(),
              "CONNECT [::1]:8443 HTTP/1.0\r\n"
              "User-Agent: Agent/1\r\n"
              "Host: [::1]:8443\r\n"
              "Proxy-Authorization: Basic bWU6c2VjcmV0\r\n"
              "Content-Length: 0\r\nProxy-Connection: Keep-Alive\r\nPragma: no-cache\r\n\r\n");
    const QByteArray reply = "HTTP/1.1 200 Connection established\r\nVia: x\r\n\r\n220 FTP ready\r\n";
    ProxyHandshake::Step step;
    // Twenty bytes end inside the status line, so the handshake must keep waiting.
    step = handshake.feed(reply.left(20));
    EXPECT_EQ(step.state, State::kWaiting);
    step = handshake.feed(reply.mid(20));
    EXPECT_EQ(step.state, State::kEstablished);
    // Everything after the blank line that ends the proxy's reply is handed on untouched.
    EXPECT_EQ(step.rest, "220 FTP ready\r\n");

    // FTP's tunnels take only an HTTP/1.0 answer, as they always did.
    ProxyHandshake ftp(Kind::kConnect, target("10.0.0.1"), {{}, {}, {}, false});
    ftp.start();
    EXPECT_EQ(ftp.feed("HTTP/1.1 200 OK\r\n\r\n").failStatus, 500);

    ProxyHandshake endless(Kind::kConnect, target("10.0.0.1"), {});
    endless.start();
    // A reply that grows past kMaxConnectReply without ending fails, instead of being buffered
    // without bound.
    EXPECT_EQ(endless.feed(QByteArray(ProxyHandshake::kMaxConnectReply + 1, 'x')).state, State::kFailed);
}

}  // namespace
}  // namespace vantrel
