// A program that crashes on request, with the crash handler installed:
//   crash_victim SCENARIO FOLDER [LOG]
// Scenarios: null-write, stack-overflow, abort, thread-exception, two-threads, malloc-lock.
//
// It carries its own malloc: while the scenario "malloc-lock" faults inside it (as a program
// would that crashes while the allocator holds its lock), any further allocation in the
// crashing thread can only come from the crash handler, and ends the program with status 99
// instead of the deadlock a real allocator would give.

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "report/crash_handler.h"

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
}

namespace {

constexpr size_t kFaultingSize = 123457;
std::atomic<long> gAllocatorHolder{0};

long threadId() {
    return ::syscall(SYS_gettid);
}

void checkAllocatorFree() {
    const long holder = gAllocatorHolder.load();
    if (holder == 0) return;
    if (holder == threadId()) {
        static const char message[] = "crash_victim: allocation inside the crash handler\n";
        (void)!::write(2, message, sizeof message - 1);
        ::_exit(99);
    }
    for (;;)
        ::pause();  // another thread waits for the lock, as it would
}

volatile int* volatile gNowhere = nullptr;

__attribute__((noinline)) void writeThroughNull() {
    *gNowhere = 42;
}

volatile int gNeverReached = -1;

__attribute__((noinline)) int recurse(int depth) {
    if (depth == gNeverReached) return 0;
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return recurse(depth + 1) + frame[0];
}

__attribute__((noinline)) void abortNow() {
    std::abort();
}

__attribute__((noinline)) void throwInThread() {
    std::thread([] { throw std::runtime_error("marker-what"); }).join();
}

std::atomic<int> gReady{0};

__attribute__((noinline)) void faultInTwoThreads() {
    auto fault = [] {
        ++gReady;
        while (gReady.load() < 2) {
        }
        writeThroughNull();
    };
    std::thread a(fault);
    std::thread b(fault);
    a.join();
    b.join();
}

}  // namespace

extern "C" void* malloc(size_t size) {
    checkAllocatorFree();
    if (size == kFaultingSize) {
        gAllocatorHolder.store(threadId());
        writeThroughNull();
    }
    return __libc_malloc(size);
}

extern "C" void free(void* p) {
    if (p) checkAllocatorFree();
    __libc_free(p);
}

extern "C" void* calloc(size_t count, size_t size) {
    checkAllocatorFree();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t size) {
    checkAllocatorFree();
    return __libc_realloc(p, size);
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string scenario = argv[1];
    const std::string header = std::string("Victim: 1.0 ") + argv[0] + "\n";
    vantrel::CrashHandler::Setup setup;
    setup.folder = argv[2];
    setup.header = header.c_str();
    setup.programLog = argc > 3 ? argv[3] : "";
    if (!vantrel::CrashHandler::install(setup)) return 3;

    if (scenario == "null-write")
        writeThroughNull();
    else if (scenario == "stack-overflow")
        return recurse(0);
    else if (scenario == "abort")
        abortNow();
    else if (scenario == "thread-exception")
        throwInThread();
    else if (scenario == "two-threads")
        faultInTwoThreads();
    else if (scenario == "malloc-lock")
        return malloc(kFaultingSize) != nullptr;
    return 4;
}
