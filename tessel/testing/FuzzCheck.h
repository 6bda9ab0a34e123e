#pragma once
// A property of a fuzz target that must hold for every input: a violation aborts, and
// libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

namespace tessel::testing {

inline void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

}  // namespace tessel::testing
