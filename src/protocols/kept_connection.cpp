/*
 * Decides whether an HTTP answer allows its connection to be reused, and holds one idle connection
 * between requests. keep() stores a finished request's channel under a route key. take() always
 * empties the holder and returns the channel only if the route matches, fewer than kFreshMs have
 * passed and the channel reports itself idle and open.
 */
#include "protocols/kept_connection.h"

#include "protocols/http_response_header.h"
#include "protocols/tcp_channel.h"

namespace vantrel {

bool AnswerKeepsConnection(const QByteArray& header) {
    const bool http11 = header.startsWith("HTTP/1.1 ");
    if (!http11 && !header.startsWith("HTTP/1.0 ")) return false;
    bool close = false;
    bool keepAlive = false;
    const HttpResponseHeader parsed(header);
    for (const QByteArray& value : parsed.values("Connection")) {
        for (const QByteArray& token : value.split(',')) {
            const QByteArray option = token.trimmed().toLower();
            close = close || option == "close";
            keepAlive = keepAlive || option == "keep-alive";
        }
    }
    // Across all Connection fields, close wins over keep-alive when both appear.
    return !close && (http11 || keepAlive);
}

KeptConnection::KeptConnection() = default;
KeptConnection::~KeptConnection() = default;

void KeptConnection::keep(std::unique_ptr<TcpChannel> channel, const QString& route) {
    channel_ = std::move(channel);
    if (!channel_) return;
    channel_->setReading(false);
    route_ = route;
    since_.start();
}

std::unique_ptr<TcpChannel> KeptConnection::take(const QString& route) {
    std::unique_ptr<TcpChannel> channel = std::move(channel_);
    if (channel && (route != route_ || since_.elapsed() >= kFreshMs || !channel->idleAndOpen()))
        channel.reset();
    return channel;
}

void KeptConnection::drop() {
    channel_.reset();
}

}  // namespace vantrel
