#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vantrel {

// One thread that runs the tasks posted to it, one at a time, in the order they were posted:
// file work that must not hold up the event loop and must never overlap itself. A task
// reports back by posting to the event loop (QMetaObject::invokeMethod with a context object).
// Going away runs every task still waiting.
class SerialWorker {
public:
    explicit SerialWorker(QString name);
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> task);
    // Returns once every task posted before the call has run.
    void drain();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vantrel
