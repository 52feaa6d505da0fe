// Plays arbitrary proxy replies against each tunnel handshake, whole and in pieces.
// Invariants: the cut changes neither the outcome nor the bytes passed on, a failure names
// 407 or 500, and what is passed on is a tail of what was fed.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "protocols/proxy_handshake.h"

using vantrel::ProxyHandshake;
using vantrel::fuzz::check;

namespace {

struct Outcome {
    ProxyHandshake::State state = ProxyHandshake::State::kWaiting;
    int status = 0;
    QByteArray sent;
    QByteArray rest;
};

Outcome play(ProxyHandshake::Kind kind, bool login, const QByteArray& reply, qsizetype piece) {
    ProxyHandshake handshake(kind, {"example.org", QHostAddress(QStringLiteral("10.0.0.1")), 21},
                             {login ? "user" : "", "pw"});
    Outcome outcome;
    outcome.sent = handshake.start();
    for (qsizetype at = 0; at < reply.size(); at += piece) {
        const ProxyHandshake::Step step =
            handshake.feed(QByteArrayView(reply).sliced(at, std::min(piece, reply.size() - at)));
        outcome.sent += step.send;
        if (step.state == ProxyHandshake::State::kWaiting) continue;
        outcome.state = step.state;
        outcome.status = step.failStatus;
        // Bytes after the piece that ended the handshake were never fed.
        outcome.rest = step.rest + reply.mid(at + piece);
        break;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto kind = static_cast<ProxyHandshake::Kind>(data[0] % 3);
    const bool login = data[0] & 4;
    const qsizetype piece = 1 + (data[0] >> 3);
    const QByteArray reply(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const Outcome whole = play(kind, login, reply, reply.size() + 1);
    const Outcome pieces = play(kind, login, reply, piece);
    check(whole.state == pieces.state, "the cut into reads does not change the outcome");
    check(whole.status == pieces.status, "the cut into reads does not change the status");
    check(whole.sent == pieces.sent, "the cut into reads does not change what is sent");
    if (whole.state == ProxyHandshake::State::kEstablished) {
        check(whole.rest == pieces.rest, "the same bytes are passed on");
        check(reply.endsWith(whole.rest), "what is passed on came last");
    }
    if (whole.state == ProxyHandshake::State::kFailed)
        check(whole.status == 407 || whole.status == 500, "a failure is 407 or 500");
    return 0;
}
