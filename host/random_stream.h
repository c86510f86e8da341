// The uniform random stream the host hands out: a 32-bit Mersenne Twister
// (MT19937) seeded the 1998 way (each state word 69069 times the one
// before), so that a seed gives the same draws on every platform and build.
#pragma once

#include <array>
#include <cstdint>

namespace zdl::host {

class RandomStream {
public:
    explicit RandomStream(uint32_t seed);

    // The next 32-bit output of the generator.
    uint32_t next_u32();
    // The next output as a double strictly inside (0, 1): (x + 0.5) / 2^32,
    // so neither end is ever drawn.
    double next_uniform();

private:
    static constexpr int N = 624;
    static constexpr int M = 397;
    void refill();

    std::array<uint32_t, N> state_{};
    int index_ = N;
};

}  // namespace zdl::host
