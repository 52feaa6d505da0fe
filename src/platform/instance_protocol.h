#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vantrel::InstanceProtocol {

// The hand-off between a second start (or the browser host) and the running instance, over a
// local socket in the user's private runtime folder:
//
//   request  "VTH1", kind (int32, little-endian), length (uint32, little-endian), text (UTF-8)
//   answer   result (int32, little-endian)
//
// Kinds: 0 a payload to process, 1 "is this the address received last?", -1 a payload to
// add at once, kActivate "show the main window" (no text), kIsHeadless "do you run without
// windows?" (1 yes; an instance that does not know the question answers 0).

constexpr int kProcess = 0;
constexpr int kIsLastAddress = 1;
constexpr int kAddAtOnce = -1;
constexpr int kActivate = 32969;
constexpr int kIsHeadless = 2;

constexpr int kHeaderSize = 12;
// A browser may hand over every link of a page; nothing legitimate comes near this.
constexpr quint32 kMaxTextBytes = 16 * 1024 * 1024;

QString socketName();  // the file name inside the runtime folder
QString lockName();

struct Request {
    int kind = kProcess;
    QString text;
};

QByteArray encodeRequest(const Request& request);
QByteArray encodeAnswer(int result);

// Parses the request at the start of `buffer`.
enum class ParseState { kIncomplete, kComplete, kInvalid };
struct ParseResult {
    ParseState state = ParseState::kIncomplete;
    Request request;
};
ParseResult parseRequest(const QByteArray& buffer);

std::optional<int> parseAnswer(const QByteArray& buffer);

}  // namespace vantrel::InstanceProtocol
