#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace vantrel {

// A value that is replaced as a whole and read from any thread: a reader keeps the snapshot
// it loaded for as long as it uses it, however often the value is replaced meanwhile.
template <typename T>
class Published {
public:
    explicit Published(T initial) : current_(std::make_shared<const T>(std::move(initial))) {}

    std::shared_ptr<const T> load() const { return current_.load(); }
    void store(T value) { current_.store(std::make_shared<const T>(std::move(value))); }

private:
    std::atomic<std::shared_ptr<const T>> current_;
};

}  // namespace vantrel
