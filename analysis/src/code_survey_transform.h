// One decoder's survey counts by the Walsh–Hadamard transform of its table, the route of the
// survey (code_survey.h) where the syndromes are too many for the walk over classes.
//
// Notation. H is the decoder's r x n matrix, V = H(code blocks) of dimension v, F the indicator of
// the flagged syndromes, F^(u) = sum_s (-1)^(u.s) F(s) its transform, d(u) = u^T H the dual word
// of u in F_2^r and K_w(x; N) = sum_i (-1)^i C(x, i) C(N - x, w - i) the Krawtchouk polynomial.
// A case (e, y) is a pattern e and a y in V, its syndrome He ^ y.
//
// Weights. The cases of weight w whose syndrome is flagged number
//   sum_{e of weight w} sum_{y in V} F(He ^ y) = |V| 2^-r sum_{u in V-perp} F^(u) K_w(wt d(u); n),
// since the indicator of V transforms to |V| on V-perp and 0 elsewhere, and the sum of
// (-1)^(d(u).e) over the patterns of weight w is K_w(wt d(u); n). The sum runs over every u, not
// over distinct dual words, so that a matrix of any rank is counted right; grouped by wt d(u) it
// is n + 1 signed integers times Krawtchouk values, divided exactly by 2^r at the end. The
// corrected cases are read off the table (a toggle a_s with a_s ^ s's syndrome in V), the
// miscorrected ones are the rest.
//
// Data bits. A case delivers data bit j wrong when e_j differs from the toggle's bit, so over
// the cases of weight w the wrong bit j numbers #[e_j] + #[T_j] - 2 #[e_j T_j], T_j the syndromes
// whose toggle holds j. #[e_j] is |V| C(n - 1, w - 1); #[T_j] is the formula above with T_j's
// transform; #[e_j T_j] takes the patterns through j, whose rest of weight w - 1 on n - 1
// positions gives (-1)^(d_j(u)) K_(w-1)(wt d(u) - d_j(u); n - 1). One transform per data bit that
// some toggle holds; the sums over j are linear, so each transform is folded into two rows (by
// d_j(u) = 0 or 1) of one total. The flagged cases' wrong bits take T_j F the same way, and
// #[F e_j] from F's transform grouped by wt d(u) and by the data bits of d(u).
//
// Bursts. A burst from i to j > i holds both ends and any interior: its syndromes cover the coset
// h_i ^ h_j ^ W, W = V + span(interior columns), each element 2^(l - 2) |V| / |W| times. The
// flagged count in a coset a ^ W is taken by enumerating W where dim W <= r / 2, else from the
// transform on W-perp: |W| 2^-r sum_{u in W-perp} (-1)^(u.a) F^(u). Each window costs at most
// 2^(r/2); W grows by one interior column at a time.
//
// Memory: per syndrome 6 bytes (the dual weights and F^; 8 beyond 254 positions, whose dual
// weights take two bytes), a bit per syndrome for F and for each
// data bit a toggle holds, and per worker thread one transform of 4 bytes a syndrome; the workers
// run as many as the processors and the memory limit allow.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "analysis/code_survey.h"
#include "analysis/count.h"
#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"

namespace analysis::detail {

// One decoder's rows, in cases of its own V.
struct DecoderCounts {
    int cosetDimension = 0;
    std::vector<CodeOutcomeCounts> byWeight;  // [0..n]
    std::vector<CodeOutcomeCounts> byBurst;   // [0..n]
    std::vector<Count> burstPatterns;         // [0..n]
};

// Lowest to highest set index, inclusive; 0 for the zero word.
inline int BurstLengthOf(const linearcode::Word& word) {
    if (word.none()) return 0;
    int lane = linearcode::Word::kLanes - 1;
    while (word.lane(lane) == 0) --lane;
    const int highest = 64 * lane + 63 - std::countl_zero(word.lane(lane));
    return highest - word.lowestBit() + 1;
}

// The bytes the transform takes with one worker, and each further worker's.
std::uint64_t TransformBytes(const linearcode::LinearCode& code,
                             const linearcode::TableDecoder& decoder);
std::uint64_t TransformWorkerBytes(const linearcode::TableDecoder& decoder);

// The counts of the decoder on the code, weights and bursts, on up to `threads` threads and
// within memoryLimit (at least TransformBytes; the workers beyond the first are left out where
// they would not fit).
DecoderCounts CountByTransform(const linearcode::LinearCode& code,
                               const linearcode::TableDecoder& decoder, unsigned threads,
                               std::uint64_t memoryLimit);

// The survey with both decoders counted by the transform, whatever their size, for the tests that
// hold it against the walk and brute force.
CodeSurvey SurveyCodeByTransform(const linearcode::LinearCode& code,
                                 const linearcode::TableDecoder& reference,
                                 const linearcode::TableDecoder& underTest, unsigned threads);

// In place, unnormalised: a[u] becomes sum_s (-1)^(popcount(u & s)) a[s], over 2^bits entries.
void WalshHadamard(std::int32_t* a, int bits);

// K[x][w] = K_w(x; length) for 0 <= x, w <= length, exact modulo 2^1088 (negative values wrap).
std::vector<std::vector<Count>> KrawtchoukTable(int length);

}  // namespace analysis::detail
