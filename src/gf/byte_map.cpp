#include "gf/byte_map.hpp"

#include "common/dispatch.hpp"
#include "variants.hpp"

namespace rsl {

// Linear when it is the XOR of its images of the single bits, at every byte.
ByteMap byte_map(const uint8_t* table, std::size_t size) {
    ByteMap M{};
    const std::size_t low = size - 1;
    uint8_t bit[8];
    for (unsigned j = 0; j < 8; ++j)
        bit[j] = (1u << j) < size ? table[1u << j] : static_cast<uint8_t>(1u << j);
    M.linear = true;
    for (std::size_t b = 0; b < size && M.linear; ++b) {
        uint8_t sum = 0;
        for (unsigned j = 0; j < 8; ++j)
            if ((b >> j) & 1) sum ^= bit[j];
        M.linear = sum == table[b];
    }
    for (std::size_t b = 0; b < 256; ++b) {
        const auto high = static_cast<uint8_t>(b & ~low);
        M.table[b] = b < size ? table[b] : M.linear ? table[b & low] ^ high : static_cast<uint8_t>(b);
    }
    if (!M.linear) return M;
    for (std::size_t b = 0; b < 16; ++b) M.lo[b] = M.table[b], M.hi[b] = M.table[b << 4];
    // Byte 7 − i of the matrix holds the input bits whose images have bit i set.
    for (unsigned i = 0; i < 8; ++i) {
        uint64_t row = 0;
        for (unsigned j = 0; j < 8; ++j) row |= static_cast<uint64_t>((bit[j] >> i) & 1) << j;
        M.affine |= row << (8 * (7 - i));
    }
    return M;
}

void map_bytes_reference(const ByteMap& M, const uint8_t* src, std::size_t len, uint8_t* dst,
                         bool reversed) {
    for (std::size_t i = 0; i < len; ++i) dst[i] = M.table[src[reversed ? len - 1 - i : i]];
}

// The table's own address in a local: through M it would be read again after every store.
void map_bytes_scalar(const ByteMap& M, const uint8_t* src, std::size_t len, uint8_t* dst,
                      bool reversed) {
    const uint8_t* table = M.table;
    if (reversed)
        for (std::size_t i = 0; i < len; ++i) dst[i] = table[src[len - 1 - i]];
    else
        for (std::size_t i = 0; i < len; ++i) dst[i] = table[src[i]];
}

namespace {

constinit const Variants<void (*)(const ByteMap&, const uint8_t*, std::size_t, uint8_t*, bool)>
    map_bytes_variants({
        .reference = map_bytes_reference,
        .scalar = map_bytes_scalar,
#if defined(RSL_X86_KERNELS)
        .avx2 = map_bytes_avx2,
        .gfni = map_bytes_gfni,
#endif
    });

}  // namespace

void map_bytes(const ByteMap& M, const uint8_t* src, std::size_t len, uint8_t* dst,
               bool reversed) {
    map_bytes_variants.active()(M, src, len, dst, reversed);
}

}  // namespace rsl
