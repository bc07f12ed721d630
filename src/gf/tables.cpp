#include "gf/gf.hpp"

namespace rsl {

std::array<uint8_t, 512> gf_exp{};
std::array<uint8_t, 256> gf_log{};
std::array<uint8_t, 256> gf_pow{};
std::array<uint8_t, 256> gf_inv_pow{};
uint8_t gf_tables_ready = 0;

void gf_init_tables() {
    if (gf_tables_ready != 0) return;
    unsigned p = 1;
    for (unsigned i = 0; i < 255; ++i) {
        gf_exp[i] = static_cast<uint8_t>(p);
        gf_log[p] = static_cast<uint8_t>(i);
        p <<= 1;
        if (p & 0x100) p ^= 0x11d;
    }
    // α has order 255, so p is back at 1 here.
    for (unsigned i = 255; i < 512; ++i) gf_exp[i] = gf_exp[i - 255];
    gf_log[0] = 0;
    gf_pow[0] = 1;
    for (unsigned i = 1; i < 256; ++i) gf_pow[i] = gf_exp[i % 255];
    gf_inv_pow[0] = 1;
    for (unsigned i = 1; i < 256; ++i) gf_inv_pow[i] = gf_exp[(255 - i) % 255];
    gf_tables_ready = 1;
}

}  // namespace rsl
