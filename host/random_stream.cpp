#include "random_stream.h"

namespace zdl::host {

RandomStream::RandomStream(uint32_t seed)
{
    // The 1998 seeding, not the later one: callers rely on
    // seed 1 giving the very draws it always gave.
    state_[0] = seed;
    for (int i = 1; i < N; ++i) state_[i] = 69069u * state_[i - 1];
    index_ = N;
}

void RandomStream::refill()
{
    constexpr uint32_t upper = 0x80000000u;
    constexpr uint32_t lower = 0x7fffffffu;
    constexpr uint32_t matrix_a = 0x9908b0dfu;
    for (int k = 0; k < N; ++k) {
        uint32_t y = (state_[k] & upper) | (state_[(k + 1) % N] & lower);
        state_[k] = state_[(k + M) % N] ^ (y >> 1) ^ ((y & 1u) ? matrix_a : 0u);
    }
    index_ = 0;
}

uint32_t RandomStream::next_u32()
{
    if (index_ >= N) refill();
    uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

double RandomStream::next_uniform()
{
    return (static_cast<double>(next_u32()) + 0.5) * (1.0 / 4294967296.0);
}

}  // namespace zdl::host
