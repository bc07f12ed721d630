#include "batch/batch.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/interrupt.hpp"
#include "decoder/decoder.hpp"
#include "decoder/list_complete.hpp"
#include "decoder/list_stages.hpp"
#include "decoder/params.hpp"
#include "gf/byte_map.hpp"
#include "poly/encode.hpp"
#include "poly/errata.hpp"

namespace rsl {

namespace {

// What a word's kernels ask through check_interrupt while a batch runs on this thread: whether
// the batch has stopped (another thread failed, or the caller heard a stop), and on the
// calling thread, at most every poll interval, options.poll itself. A long word thus stops
// within a poll interval and a millisecond of work, not at its end.
struct BatchStop {
    std::atomic<bool>* stop;
    std::atomic<bool>* cancelled;
    const BatchOptions* options;  // null on the helpers: they never call out
    std::chrono::steady_clock::time_point last_poll;
};
thread_local BatchStop* batch_stop = nullptr;

bool batch_should_stop() {
    BatchStop& b = *batch_stop;
    if (b.stop->load(std::memory_order_relaxed)) return true;
    if (b.options == nullptr || !b.options->poll) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - b.last_poll < std::chrono::milliseconds(b.options->poll_interval_ms)) return false;
    b.last_poll = now;
    if (!b.options->poll()) return false;
    *b.cancelled = true;
    *b.stop = true;
    return true;
}

}  // namespace

bool run_batch(std::size_t count, std::size_t chunk, const BatchOptions& options,
               const std::function<void(std::size_t, std::size_t)>& work) {
    chunk = std::max<std::size_t>(chunk, 1);
    const std::size_t chunks = (count + chunk - 1) / chunk;
    const std::size_t threads =
        std::min<std::size_t>(std::max(options.threads, 1u), std::max<std::size_t>(chunks, 1));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> cancelled{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;

    auto take_chunks = [&](bool caller) {
        BatchStop state{&stop, &cancelled, caller ? &options : nullptr,
                        std::chrono::steady_clock::now()};
        BatchStop* const saved = batch_stop;
        batch_stop = &state;
        const InterruptScope scope(&batch_should_stop);
        while (!stop.load(std::memory_order_relaxed)) {
            if (caller && batch_should_stop()) break;
            const std::size_t c = next.fetch_add(1, std::memory_order_relaxed);
            if (c >= chunks) break;
            try {
                work(c * chunk, std::min(count, (c + 1) * chunk));
            } catch (const Interrupted&) {
                // The batch stopped under this word: the failure or the stop that did it is
                // what the caller hears.
                stop = true;
            } catch (...) {
                const std::lock_guard lock(failure_mutex);
                if (!failure) failure = std::current_exception();
                stop = true;
            }
        }
        batch_stop = saved;
    };

    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(take_chunks, false);
    take_chunks(true);
    // The helpers may still be working when the caller stops; a cancelled batch waits for their
    // current words to reach a check, never for the rest.
    for (auto& h : helpers) h.join();
    if (failure) std::rethrow_exception(failure);
    return !cancelled.load();
}

namespace {

// Words are translated a group at a time, position by position: one row of a table serves the
// whole group while it is in the first-level cache, where word by word each symbol would fetch
// a row of its own (the n rows of a table fill the cache several times over).
constexpr std::size_t group = 64;

// A group of words [begin, end) laid out in the caller's arrays: where native position 0 of
// each word's width-symbol row lies, and the step to the next position (blocks of interleave
// rows, reversed or not).
struct Walks {
    std::ptrdiff_t start[group];
    std::ptrdiff_t step;
    std::size_t count;

    Walks(const SymbolMap& map, std::size_t begin, std::size_t end, std::size_t width)
        : count(end - begin) {
        const std::size_t I = map.interleave;
        const auto stride = static_cast<std::ptrdiff_t>(I);
        step = map.reverse ? -stride : stride;
        for (std::size_t w = begin; w < end; ++w) {
            auto base = static_cast<std::ptrdiff_t>((w / I) * I * width + w % I);
            if (map.reverse) base += static_cast<std::ptrdiff_t>(width - 1) * stride;
            start[w - begin] = base;
        }
    }
};

// Row r of dst (rows of 256) gets len symbols of word r from src: symbol i through row i of
// table (rows of q), or as it is without a table.
void gather(uint8_t* dst, const uint8_t* src, const Walks& at, std::size_t len,
            const uint8_t* table, std::size_t q) {
    for (std::size_t i = 0; i < len; ++i) {
        const std::ptrdiff_t off = at.step * static_cast<std::ptrdiff_t>(i);
        const uint8_t* row = table != nullptr ? table + i * q : nullptr;
        for (std::size_t r = 0; r < at.count; ++r) {
            const uint8_t s = src[at.start[r] + off];
            dst[r * 256 + i] = row != nullptr ? row[s] : s;
        }
    }
}

// The inverse walk of gather: the first len symbols of row r of src into word r of dst.
void scatter(uint8_t* dst, const uint8_t* src, const Walks& at, std::size_t len,
             const uint8_t* table, std::size_t q) {
    for (std::size_t i = 0; i < len; ++i) {
        const std::ptrdiff_t off = at.step * static_cast<std::ptrdiff_t>(i);
        const uint8_t* row = table != nullptr ? table + i * q : nullptr;
        for (std::size_t r = 0; r < at.count; ++r) {
            const uint8_t s = src[r * 256 + i];
            dst[at.start[r] + off] = row != nullptr ? row[s] : s;
        }
    }
}

// One direction of a shared map: its table as a byte map, or the identity (a reversed copy
// still goes through it: its vector form reverses faster than a loop over bytes).
class Direction {
public:
    Direction(const uint8_t* table, std::size_t q) : plain_(table == nullptr) {
        uint8_t identity[256];
        for (std::size_t b = 0; b < 256; ++b) identity[b] = static_cast<uint8_t>(b);
        map_ = byte_map(plain_ ? identity : table, plain_ ? 256 : q);
    }
    // dst[i] = M(src[i]), or M(src[len − 1 − i]) reversed; in place when not reversed. The
    // rows of a small field's code are looked up here: a call through the variants' table
    // would cost them more than their lookups.
    void apply(const uint8_t* src, std::size_t len, uint8_t* dst, bool reversed) const {
        if (plain_ && !reversed) {
            if (dst != src) std::memcpy(dst, src, len);
        } else if (len < 32) {
            const uint8_t* table = map_.table;
            if (reversed)
                for (std::size_t i = 0; i < len; ++i) dst[i] = table[src[len - 1 - i]];
            else
                for (std::size_t i = 0; i < len; ++i) dst[i] = table[src[i]];
        } else {
            map_bytes(map_, src, len, dst, reversed);
        }
    }

private:
    bool plain_;
    ByteMap map_;
};

// Word w's row of width symbols in the caller's array under a shared map, and the row in
// native order: a contiguous row is mapped (and reversed) in one pass; an interleaved one is
// gathered symbol by symbol, its order folded into the index, and mapped in place.
struct Rows {
    const SymbolMap& map;
    std::size_t width;

    std::size_t start(std::size_t w) const {
        const std::size_t I = map.interleave;
        return (w / I) * I * width + w % I;
    }
    // Native position 0 of the row starting at p, and the step to the next one.
    template <class P>
    P first(P p) const {
        return map.reverse ? p + (width - 1) * map.interleave : p;
    }
    std::ptrdiff_t step() const {
        const auto I = static_cast<std::ptrdiff_t>(map.interleave);
        return map.reverse ? -I : I;
    }
    void fetch(const Direction& d, const uint8_t* from, std::size_t w, uint8_t* row) const {
        const uint8_t* src = from + start(w);
        if (map.interleave == 1) return d.apply(src, width, row, map.reverse);
        const std::ptrdiff_t s = step();
        const uint8_t* p = first(src);
        for (std::size_t t = 0; t < width; ++t) row[t] = p[static_cast<std::ptrdiff_t>(t) * s];
        d.apply(row, width, row, false);
    }
    // The first len symbols of the native row into word w (len ≤ width: at its own positions).
    void put(const Direction& d, uint8_t* row, std::size_t len, uint8_t* to, std::size_t w) const {
        uint8_t* dst = to + start(w);
        if (map.interleave == 1) {
            if (map.reverse) dst += width - len;
            return d.apply(row, len, dst, map.reverse);
        }
        d.apply(row, len, row, false);
        const std::ptrdiff_t s = step();
        uint8_t* p = first(dst);
        for (std::size_t t = 0; t < len; ++t) p[static_cast<std::ptrdiff_t>(t) * s] = row[t];
    }
};

// encode_batch under a shared map or none: each message mapped (and reversed) into native
// order where the encoder reads it, check symbols computed by checks, mapped back into place.
template <class Checks>
bool encode_shared(int32_t n, int32_t k, const uint8_t* messages, std::size_t count,
                   uint8_t* codewords, const BatchOptions& options, const Field& F,
                   const SymbolMap& map, const Checks& checks) {
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    const Direction in(map.in, F.size), out(map.out, F.size);
    const Rows msg_rows{map, uk}, word_rows{map, un};
    return run_batch(count, group, options, [&](std::size_t begin, std::size_t end) {
        uint8_t codeword[256];
        for (std::size_t i = begin; i < end; ++i) {
            msg_rows.fetch(in, messages, i, codeword + (un - uk));
            checks(codeword);
            word_rows.put(out, codeword, un - uk, codewords, i);
            // The message symbols as the caller gave them, at the other end when reversed: a
            // block's are its I·k message symbols in one run, copied with its first codeword.
            const std::size_t I = map.interleave;
            if (i % I != 0) continue;
            const uint8_t* from = messages + msg_rows.start(i);
            std::memcpy(codewords + word_rows.start(i) + (map.reverse ? 0 : un - uk) * I, from,
                        I * uk);
        }
    });
}

// decode_classical_batch likewise: the decoder takes fcr itself, so a word needs no more than
// its symbols mapped into native order and its message mapped back.
bool decode_shared(int32_t n, int32_t k, const uint8_t* words, const uint8_t* erased,
                   std::size_t count, uint8_t* messages, uint8_t* decoded,
                   const BatchOptions& options, const Field& F, const SymbolMap& map) {
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    const Direction in(map.in, F.size), out(map.out, F.size), flags_as_they_are(nullptr, 0);
    const Rows word_rows{map, un}, msg_rows{map, uk};
    const bool flags_in_place = map.interleave == 1 && !map.reverse;
    return run_batch(count, group, options, [&](std::size_t begin, std::size_t end) {
        uint8_t word[256], flags[256], message[256];
        for (std::size_t i = begin; i < end; ++i) {
            word_rows.fetch(in, words, i, word);
            const uint8_t* f = nullptr;
            if (erased != nullptr && flags_in_place) {
                f = erased + i * un;
            } else if (erased != nullptr) {
                word_rows.fetch(flags_as_they_are, erased, i, flags);
                f = flags;
            }
            decoded[i] = decode_errata(n, k, word, f, message, F, map.fcr);
            msg_rows.put(out, message, uk, messages, i);
        }
    });
}

}  // namespace

bool encode_batch(int32_t n, int32_t k, const uint8_t* messages, std::size_t count,
                  uint8_t* codewords, const BatchOptions& options, const Field& F,
                  const SymbolMap& map) {
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    // The table costs 2^m products a check symbol, a message k of them: for a handful of
    // messages the plain shift register is the faster.
    const bool small = count * uk < F.size;
    uint8_t g[256];
    if (small) rs_generator(n, k, g, F, map.fcr);
    const std::optional<SystematicEncoder> table =
        small ? std::nullopt : std::optional<SystematicEncoder>(std::in_place, n, k, F, map.fcr);
    auto one = [&](const uint8_t* message, uint8_t* codeword) {
        if (small)
            rs_encode(n, k, g, message, codeword, F);
        else
            table->encode(message, codeword);
    };
    if (map.identity()) {
        if (small) {
            for (std::size_t i = 0; i < count; ++i) one(messages + i * uk, codewords + i * un);
            return true;
        }
        return run_batch(count, 256, options, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) one(messages + i * uk, codewords + i * un);
        });
    }
    // Without tables only the order changes: the shared path's vector copies do that.
    const bool shared = map.shared || (map.in == nullptr && map.out == nullptr);
    if (shared)
        return encode_shared(n, k, messages, count, codewords, options, F, map,
                             [&](uint8_t* codeword) {
                                 if (!small) return table->remainder(codeword);
                                 uint8_t message[256];
                                 std::memcpy(message, codeword + (un - uk), uk);
                                 rs_encode(n, k, g, message, codeword, F);
                             });
    const std::size_t r = un - uk, q = F.size;
    const uint8_t* in = map.in != nullptr ? map.in + r * q : nullptr;
    return run_batch(count, group, options, [&](std::size_t begin, std::size_t end) {
        // Word by word: the encoder's own table already fills the cache, and grouping measured
        // no faster here.
        uint8_t message[256], codeword[256];
        for (std::size_t i = begin; i < end; ++i) {
            gather(message, messages, Walks(map, i, i + 1, uk), uk, in, q);
            one(message, codeword);
            scatter(codewords, codeword, Walks(map, i, i + 1, un), r, map.out, q);
        }
        // The message symbols keep the caller's order whichever end of the word they take:
        // copied as they came, only interleaved.
        const std::size_t I = map.interleave;
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t block = i / I, c = i % I;
            const uint8_t* from = messages + block * I * uk + c;
            uint8_t* to = codewords + block * I * un + c + (map.reverse ? 0 : r) * I;
            for (std::size_t t = 0; t < uk; ++t) to[t * I] = from[t * I];
        }
    });
}

bool decode_classical_batch(int32_t n, int32_t k, const uint8_t* words, const uint8_t* erased,
                            std::size_t count, uint8_t* messages, uint8_t* decoded,
                            const BatchOptions& options, const Field& F, const SymbolMap& map) {
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    if (map.identity())
        return run_batch(count, 64, options, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                decoded[i] = decode_errata(n, k, words + i * un,
                                           erased != nullptr ? erased + i * un : nullptr,
                                           messages + i * uk, F, map.fcr);
        });
    if (map.shared || (map.in == nullptr && map.out == nullptr))
        return decode_shared(n, k, words, erased, count, messages, decoded, options, F, map);
    const std::size_t q = F.size;
    const uint8_t* out = map.out != nullptr ? map.out + (un - uk) * q : nullptr;
    return run_batch(count, group, options, [&](std::size_t begin, std::size_t end) {
        std::vector<uint8_t> word(group * 256), flags(group * 256), message(group * 256);
        const Walks w(map, begin, end, un);
        gather(word.data(), words, w, un, map.in, q);
        if (erased != nullptr) gather(flags.data(), erased, w, un, nullptr, q);
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t row = (i - begin) * 256;
            decoded[i] = decode_errata(n, k, word.data() + row,
                                       erased != nullptr ? flags.data() + row : nullptr,
                                       message.data() + row, F, map.fcr);
        }
        scatter(messages, message.data(), Walks(map, begin, end, uk), uk, out, q);
    });
}

bool list_decode_batch(int32_t n, int32_t k, const uint8_t* words, std::size_t count,
                       int32_t t_target, std::vector<std::vector<Poly>>& results,
                       const BatchOptions& options) {
    results.assign(count, {});
    const auto un = static_cast<std::size_t>(n);
    return run_batch(count, 1, options, [&](std::size_t begin, std::size_t end) {
        const TraceOff quiet;
        for (std::size_t i = begin; i < end; ++i) {
            const Poly received(words + i * un, words + (i + 1) * un);
            results[i] = wu_decode(n, k, received, t_target);
        }
    });
}

bool list_complete_batch(int32_t n, int32_t k, const uint8_t* words, std::size_t count,
                         int32_t radius, std::vector<std::vector<Poly>>& results,
                         const BatchOptions& options, int32_t m, const Field& F) {
    const CompleteListDecoder decoder(n, k, radius, m, F);
    results.assign(count, {});
    const auto un = static_cast<std::size_t>(n);
    return run_batch(count, 1, options, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            try {
                results[i] = decoder.decode(words + i * un);
            } catch (const WorkBoundPassed& e) {
                throw WorkBoundPassed("word " + std::to_string(i) + ", " + e.what());
            }
        }
    });
}

void candidate_bytes(const Poly& candidate, std::size_t k, uint8_t* out) {
    for (std::size_t j = 0; j < k; ++j)
        out[j] = static_cast<uint8_t>(j < candidate.size() ? candidate[j] : 0);
}

FrameTally& FrameTally::operator+=(const FrameTally& o) {
    list_errors += o.list_errors;
    list_multi += o.list_multi;
    list_candidates += o.list_candidates;
    list_symbols += o.list_symbols;
    list_bits += o.list_bits;
    classical_errors += o.classical_errors;
    classical_symbols += o.classical_symbols;
    classical_bits += o.classical_bits;
    list_undetected += o.list_undetected;
    classical_undetected += o.classical_undetected;
    return *this;
}

namespace {

struct Wrong {
    uint64_t symbols = 0, bits = 0;
};

Wrong wrong_symbols(const uint8_t* delivered, const uint8_t* sent, std::size_t k) {
    Wrong w;
    for (std::size_t j = 0; j < k; ++j) {
        const auto d = static_cast<uint8_t>(delivered[j] ^ sent[j]);
        w.symbols += d != 0;
        w.bits += static_cast<uint64_t>(std::popcount(d));
    }
    return w;
}

std::size_t distance(const uint8_t* a, const uint8_t* b, std::size_t n) {
    std::size_t d = 0;
    for (std::size_t j = 0; j < n; ++j) d += a[j] != b[j];
    return d;
}

}  // namespace

bool tally_frames(int32_t n, int32_t k, const uint8_t* messages, const uint8_t* words,
                  const uint8_t* erased, std::size_t count, int32_t t_target, FrameTally& tally,
                  const BatchOptions& options, int32_t radius) {
    std::optional<CompleteListDecoder> complete;
    if (radius >= 0) complete.emplace(n, k, radius);
    uint8_t g[256];
    rs_generator(n, k, g);
    const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
    std::mutex tally_mutex;
    // A list decode costs from microseconds to tens of milliseconds: small chunks keep both
    // threads busy to the end of a batch, and the lock is still taken rarely.
    return run_batch(count, 8, options, [&](std::size_t begin, std::size_t end) {
        const TraceOff quiet;
        FrameTally part;
        std::vector<uint8_t> cand(uk), best(uk), codeword(un), msg(uk);
        for (std::size_t i = begin; i < end; ++i) {
            const uint8_t* sent = messages + i * uk;
            const uint8_t* word = words + i * un;

            const std::vector<Poly> list = complete ? complete->decode(word)
                                                    : wu_decode(n, k, Poly(word, word + un), t_target);
            part.list_multi += list.size() > 1;
            part.list_candidates += list.size();
            bool found = false;
            std::size_t nearest = un + 1;
            const uint8_t* delivered = word + (un - uk);  // the received message part
            for (const Poly& c : list) {
                candidate_bytes(c, uk, cand.data());
                if (std::equal(cand.begin(), cand.end(), sent)) {
                    found = true;
                    break;
                }
                rs_encode(n, k, g, cand.data(), codeword.data());
                if (const std::size_t d = distance(codeword.data(), word, un); d < nearest) {
                    nearest = d;
                    best = cand;
                    delivered = best.data();
                }
            }
            if (!found) {
                const Wrong w = wrong_symbols(delivered, sent, uk);
                part.list_undetected += !list.empty();
                ++part.list_errors;
                part.list_symbols += w.symbols;
                part.list_bits += w.bits;
            }

            const bool ok = decode_errata(n, k, word, erased != nullptr ? erased + i * un : nullptr,
                                          msg.data());
            if (!ok || !std::equal(msg.begin(), msg.end(), sent)) {
                const Wrong w = wrong_symbols(msg.data(), sent, uk);
                part.classical_undetected += ok;
                ++part.classical_errors;
                part.classical_symbols += w.symbols;
                part.classical_bits += w.bits;
            }
        }
        const std::lock_guard lock(tally_mutex);
        tally += part;
    });
}

int32_t list_radius(int32_t n, int32_t k) { return wu_params(n, k, 0, 0).t; }

bool list_decodable(int32_t n, int32_t k) {
    // Berlekamp–Massey over n − k syndromes leaves deg Λ + deg B ≤ n − k, and deg Λ ≥ 1 for
    // any word that is not a codeword (a codeword never reaches the list path).
    const int32_t nk = n - k;
    for (int32_t L_Lam = 1; L_Lam <= nk; ++L_Lam)
        for (int32_t L_B = 0; L_Lam + L_B <= nk; ++L_B)
            if (list_path_interpolates(n, k, L_Lam, L_B, -1)) return true;
    return false;
}

}  // namespace rsl
