#include "gf/gf.hpp"

namespace rsl {
namespace {

struct Tables {
    std::array<uint8_t, 512> exp{};
    std::array<uint8_t, 256> log{}, pow{}, inv_pow{};
};

constexpr Tables make_tables() {
    Tables t;
    unsigned p = 1;
    for (unsigned i = 0; i < 255; ++i) {
        t.exp[i] = static_cast<uint8_t>(p);
        t.log[p] = static_cast<uint8_t>(i);
        p <<= 1;
        if (p & 0x100) p ^= 0x11d;
    }
    // α has order 255, so p is back at 1 here.
    for (unsigned i = 255; i < 512; ++i) t.exp[i] = t.exp[i - 255];
    t.log[0] = 0;
    t.pow[0] = 1;
    for (unsigned i = 1; i < 256; ++i) t.pow[i] = t.exp[i % 255];
    t.inv_pow[0] = 1;
    for (unsigned i = 1; i < 256; ++i) t.inv_pow[i] = t.exp[(255 - i) % 255];
    return t;
}

constexpr Tables tables = make_tables();

}  // namespace

constinit const std::array<uint8_t, 512> gf_exp = tables.exp;
constinit const std::array<uint8_t, 256> gf_log = tables.log;
constinit const std::array<uint8_t, 256> gf_pow = tables.pow;
constinit const std::array<uint8_t, 256> gf_inv_pow = tables.inv_pow;
constinit const uint8_t gf_tables_ready = 1;

}  // namespace rsl
