#pragma once

#include <cstdint>

namespace lumen::sim
{
/** xorshift32: a fixed generator, so seeded states are the same on every platform. */
struct Rng
{
    uint32_t s;
    explicit Rng (uint32_t seed) : s (seed * 2654435761u + 0x9E3779B9u) { if (s == 0) s = 1; }
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int below (int n) { return (int) (next() % (uint32_t) n); }
    float unit() { return (float) (next() >> 8) / 16777216.0f; } // [0, 1)
};
} // namespace lumen::sim
