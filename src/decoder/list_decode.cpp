#include "decoder/decoder.hpp"

namespace rsl {

// Wu's interpolation and root-finding path is not built yet: it comes up empty, which gives
// the fallback result.
std::vector<Poly> wu_list_decode(const DecodeContext& ctx) { return fallback_result(ctx); }

}  // namespace rsl
