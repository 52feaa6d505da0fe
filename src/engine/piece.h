#pragma once

#include <QtGlobal>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vantrel {

// A block of received bytes on its way to the disk. Connections receive straight into a
// piece's free room, so a byte is copied only by the kernel on its way in and out.
class Piece {
public:
    Piece() = default;
    explicit Piece(qint64 capacity) : bytes_(new char[capacity]), capacity_(capacity) {}
    // A piece moved from is empty, with no room: it owns no bytes any more.
    Piece(Piece&& other) noexcept
        : bytes_(std::move(other.bytes_)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    Piece& operator=(Piece&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    const char* data() const { return bytes_.get(); }
    qint64 size() const { return size_; }
    qint64 capacity() const { return capacity_; }
    bool isEmpty() const { return size_ == 0; }

    // Where the next bytes go, and how many fit.
    char* freeRoom() { return bytes_.get() + size_; }
    qint64 room() const { return capacity_ - size_; }
    // Counts `length` bytes written into the free room.
    void commit(qint64 length) { size_ += length; }
    // The bytes may lie in the free room itself (read there, then partly skipped).
    void append(const char* bytes, qint64 length) {
        std::memmove(freeRoom(), bytes, static_cast<size_t>(length));
        commit(length);
    }
    void clear() { size_ = 0; }

private:
    std::unique_ptr<char[]> bytes_;
    qint64 size_ = 0;
    qint64 capacity_ = 0;
};

// Pieces that were written, kept for reuse: memory that stays mapped needs no page faults.
// Safe to use from any thread.
class PiecePool {
public:
    Piece take(qint64 capacity) {
        {
            std::lock_guard lock(mutex_);
            for (size_t i = free_.size(); i-- > 0;) {
                if (free_[i].capacity() != capacity) continue;
                Piece piece = std::move(free_[i]);
                free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
                return piece;
            }
        }
        return Piece(capacity);
    }

    void give(Piece piece) {
        piece.clear();
        std::lock_guard lock(mutex_);
        if (free_.size() < kMaxFree) free_.push_back(std::move(piece));
    }

private:
    static constexpr size_t kMaxFree = 32;
    std::mutex mutex_;
    std::vector<Piece> free_;
};

}  // namespace vantrel
