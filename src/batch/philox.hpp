// Philox4x64-10 (Salmon, Moraes, Dror and Shaw, "Parallel random numbers: as easy as 1, 2, 3",
// SC 2011): a counter-based generator. Block c under key K is a bijection of the 256-bit
// counter, so any stream (seed, point, chunk, frame, purpose) is reached directly, with no
// state carried from one frame to the next: frames come out the same on any thread, in any
// order. The same function as numpy's Philox bit generator.
#pragma once

#include <array>
#include <cstdint>

namespace rsl {

using PhiloxBlock = std::array<uint64_t, 4>;

inline PhiloxBlock philox4x64(PhiloxBlock c, std::array<uint64_t, 2> key) {
    constexpr uint64_t M0 = 0xD2E7470EE14C6C93, M1 = 0xCA5A826395121157;
    constexpr uint64_t W0 = 0x9E3779B97F4A7C15, W1 = 0xBB67AE8584CAA73B;
    for (int round = 0; round < 10; ++round) {
        if (round > 0) key[0] += W0, key[1] += W1;
        const unsigned __int128 p0 = static_cast<unsigned __int128>(M0) * c[0];
        const unsigned __int128 p1 = static_cast<unsigned __int128>(M1) * c[2];
        const auto hi0 = static_cast<uint64_t>(p0 >> 64), lo0 = static_cast<uint64_t>(p0);
        const auto hi1 = static_cast<uint64_t>(p1 >> 64), lo1 = static_cast<uint64_t>(p1);
        c = {hi1 ^ c[1] ^ key[0], lo1, hi0 ^ c[3] ^ key[1], lo0};
    }
    return c;
}

// The 64-bit words of one stream: blocks at counters (i, c1, c2, c3) for i = 0, 1, …
class PhiloxStream {
  public:
    PhiloxStream(std::array<uint64_t, 2> key, uint64_t c1, uint64_t c2, uint64_t c3)
        : key_(key), ctr_{0, c1, c2, c3} {}

    uint64_t next() {
        if (used_ == 4) {
            block_ = philox4x64(ctr_, key_);
            ++ctr_[0];
            used_ = 0;
        }
        return block_[used_++];
    }
    // Uniform in (0, 1]: 53 bits, never 0, so that its logarithm is finite.
    double open_unit() { return static_cast<double>((next() >> 11) + 1) * 0x1p-53; }

  private:
    std::array<uint64_t, 2> key_;
    PhiloxBlock ctr_;
    PhiloxBlock block_{};
    int used_ = 4;
};

}  // namespace rsl
