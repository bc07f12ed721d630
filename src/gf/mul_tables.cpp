#include "gf/mul_tables.hpp"

namespace rsl {
namespace {

// a·x mod 0x11d.
constexpr uint8_t xtime(uint8_t a) { return uint8_t((a << 1) ^ (a & 0x80 ? 0x1d : 0)); }

// One step per entry (f·b = x·(f·⌊b/2⌋) + (b mod 2)·f), so that the compile-time evaluation
// stays far below the compilers' operation limits, sanitizer builds included.
constexpr MulTables make_tables() {
    MulTables t{};
    for (unsigned f = 0; f < 256; ++f) {
        uint8_t* row = t.mul[f];
        row[0] = 0;
        for (unsigned b = 1; b < 256; ++b) row[b] = xtime(row[b >> 1]) ^ (b & 1 ? uint8_t(f) : 0);
        for (unsigned n = 0; n < 16; ++n) t.lo[f][n] = row[n], t.hi[f][n] = row[n << 4];
        uint64_t M = 0;
        for (int i = 0; i < 8; ++i) {
            uint64_t bits = 0;  // bit i of f·2^j, j = 0..7
            for (int j = 0; j < 8; ++j) bits |= uint64_t(row[1u << j] >> i & 1) << j;
            M |= bits << (8 * (7 - i));
        }
        t.affine[f] = M;
    }
    return t;
}

}  // namespace

constinit const MulTables gf_mul_tables = make_tables();

}  // namespace rsl
