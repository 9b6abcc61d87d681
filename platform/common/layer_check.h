#pragma once

#include <cstdio>
#include <cstdlib>

// A mistake of the program's own, such as a template and the code binding it that
// disagree, stops debug and sanitizer builds with its reason. Release builds go
// on, failing silently as the layer's other failures do.
#ifdef NDEBUG
#define LAYER_CHECK(condition, ...) static_cast<void>(0)
#else
#define LAYER_CHECK(condition, ...)                              \
    do {                                                         \
        if (!(condition)) {                                      \
            std::fprintf(stderr, "%s:%d: ", __FILE__, __LINE__); \
            std::fprintf(stderr, __VA_ARGS__);                   \
            std::fputc('\n', stderr);                            \
            std::abort();                                        \
        }                                                        \
    } while (false)
#endif
