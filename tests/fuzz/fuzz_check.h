#pragma once

#include <cstdio>
#include <cstdlib>

// An invariant of a fuzz target: unlike assert, it holds in every build type.
#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) { \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort(); \
        } \
    } while (false)
