#pragma once

// The fuzzers' way to state a promise: a broken one is named on standard error and aborts,
// so that the fuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

namespace vantrel::fuzz {

inline void check(bool condition, const char* promise) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", promise);
    std::abort();
}

}  // namespace vantrel::fuzz
