// How many received blocks the decoder under test and the reference decoder agree on, by the
// reference decoder's result, counted two independent ways.
//
// Exact count (CountAgreementExactly). Both syndromes are linear in the block, so the map
//     block -> key = referenceSyndrome << 11 | testSyndrome
// is a linear map from GF(2)^32 to GF(2)^22. Its image V is spanned by the keys of the 32 unit
// blocks; every key in V is reached by exactly 2^32 / |V| blocks (a coset of the kernel), and
// both decoders' corrections and reports depend on the key alone, so agreement is decided once
// per key. The count reduces the 32 unit keys to a basis of V (dimension d <= 22) and visits
// every element of V once: the span of the first 12 basis vectors is listed in Gray-code order
// (one XOR per step), and that list is walked once for every combination of the other basis
// vectors, again in Gray-code order. At most 2^22 steps of two table lookups: milliseconds.
//
// The same argument holds on any affine part of the blocks: fixing the top bits of the CodeWord
// to a prefix leaves base ^ span(free unit blocks), whose keys are key(base) ^ span(free keys),
// each reached equally often. BlockRange names such a part, so a brute-force run over a slice
// can be compared with the exact count over the same slice.
//
// Brute force (CountAgreementByBruteForce). Every block of the range is decoded by the library's
// batch decoders, blockcode::ReferenceDecodeBatch and matrixdecoder::BatchDecoderUnderTest built
// from the pair's matrix and ROM (not from the per-syndrome tables the exact count uses), and the
// corrected blocks and reports are compared. Blocks go through both decoders 1024 at a time; the
// high halves are handed out to std::threads in chunks. The tests hold the brute force against
// the exact count on slices, and against the one-block library decoders block by block on one
// slice; the benchmark and `bchtool compare --brute-force` run it over all 2^32 blocks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "analysis/syndrome_decoders.h"

namespace analysis {

struct Tally {
    std::uint64_t agree = 0;
    std::uint64_t disagree = 0;

    std::uint64_t blocks() const { return agree + disagree; }
    bool operator==(const Tally&) const = default;
};

// Blocks by the reference decoder's report, indexed by Report.
struct AgreementTable {
    std::array<Tally, kReportCount> byReference{};

    Tally total() const;
    bool operator==(const AgreementTable&) const = default;
};

// The blocks whose top fixedBits bits (of the CodeWord) equal prefix; fixedBits = 0 is all 2^32.
struct BlockRange {
    int fixedBits = 0;  // 0..32
    CodeWord prefix = 0;

    std::uint64_t size() const { return std::uint64_t{1} << (kPositions - fixedBits); }
};

struct ExactAgreement {
    AgreementTable table;
    int classDimension = 0;            // d: the range's blocks fall into 2^d key classes
    std::uint64_t blocksPerClass = 0;  // range size / 2^d
};

ExactAgreement CountAgreementExactly(const DecoderPair& pair, const BlockRange& range = {});

// Called on the calling thread about five times a second with the blocks done so far.
using BruteForceProgress = std::function<void(std::uint64_t blocksDone, std::uint64_t blocksTotal)>;

// Decodes every block of the range on `threads` threads (at least 1). The range must fix at
// most 16 bits, the brute force's unit of work being a whole high half.
AgreementTable CountAgreementByBruteForce(const DecoderPair& pair, const BlockRange& range = {},
                                          unsigned threads = 1,
                                          const BruteForceProgress& progress = {});

// The same two counts over the high halves [hiBegin, hiEnd) of the blocks, the blocks
// hiBegin << 16 up to (hiEnd << 16) - 1, hiEnd at most 65536: a shard of a sweep in units of
// high halves. The exact count adds the exact counts of the aligned ranges the halves fall into.
AgreementTable CountAgreementByBruteForceOnHalves(const DecoderPair& pair, unsigned hiBegin,
                                                  unsigned hiEnd, unsigned threads = 1,
                                                  const BruteForceProgress& progress = {});
AgreementTable CountAgreementExactlyOnHalves(const DecoderPair& pair, unsigned hiBegin,
                                             unsigned hiEnd);

// The key of a block: its reference syndrome in bits 21..11, its syndrome under test in bits 10..0.
unsigned KeyOf(const DecoderPair& pair, CodeWord block);

}  // namespace analysis
