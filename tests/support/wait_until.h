#pragma once

#include <functional>

namespace vantrel::test {

// Runs the thread's event loop until `done` holds or `timeoutMs` pass; returns done().
// Unlike QTest::qWaitFor it never sleeps between rounds, so a transfer between a client
// and a server in the same thread runs at full speed instead of one round per 10 ms.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

}  // namespace vantrel::test
