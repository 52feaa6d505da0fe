/*
 * Runs posted tasks on one named thread, taking them from a queue guarded by one mutex. post wakes
 * the thread through wake_, and run signals idle_ once the queue is empty after a task, which is
 * what drain waits for. The destructor sets stopping_ and joins the thread.
 */
#include "common/serial_worker.h"

#include <pthread.h>

namespace vantrel {

SerialWorker::SerialWorker(QString name) {
    thread_ = std::thread([this, name = std::move(name)] {
        // Shows in the debugger and in top; the kernel keeps 15 characters.
        pthread_setname_np(pthread_self(), name.left(15).toUtf8().constData());
        run();
    });
}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialWorker::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialWorker::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
}

void SerialWorker::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;  // stopping, and nothing left to do
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        busy_ = true;
        // The lock is released while the task runs so that post and drain are not blocked, and
        // busy_ keeps drain waiting until the task ends.
        lock.unlock();
        task();
        lock.lock();
        busy_ = false;
        if (tasks_.empty()) idle_.notify_all();
    }
}

}  // namespace vantrel
