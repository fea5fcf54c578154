// How many received blocks the decoder under test and the reference decoder agree on, by the
// reference decoder's result, counted two independent ways: the bench's (32,21) code as one code
// of the core, its reports the formatting of the core's results.
//
// Exact count (CountAgreementExactly). Both decoders as core table decoders (TableDecoderOf),
// counted by the one exact agreement of any code (CountCodeAgreement, code_agreement.h): the
// blocks fall into 2^d classes of one reference syndrome and one syndrome under test, each of
// 2^32 / 2^d blocks, on which both decoders do one thing. Its rows by report are the bench's
// table: counts 0, 1, 2 and the flagged blocks as "uncorrectable".
//
// The same argument holds on any affine part of the blocks: fixing the top bits of the CodeWord
// to a prefix leaves base ^ span(free unit blocks). BlockRange names such a part, so a
// brute-force run over a slice can be compared with the exact count over the same slice.
//
// Brute force (CountAgreementByBruteForce). Every block of the range is decoded by two batch
// decoders (linearcode::BatchTableDecoder) and the corrected blocks and reports are compared. The
// bench's pair is decoded by the reference's batch decoder and the one built from the pair's
// matrix and ROM (not from the per-syndrome tables the exact count uses). Blocks go through both
// decoders 1024 at a time; the high halves are handed out to the workers (workers.h) in chunks.
// The tests hold the brute force against the exact count on slices, and against the one-block
// library decoders block by block on one slice; the benchmark and `bchtool compare
// --brute-force` run it over all 2^32 blocks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "analysis/code_agreement.h"
#include "analysis/syndrome_decoders.h"
#include "linearcode/batch_table_decoder.h"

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

// The same blocks as a range of the core's: indices 0 .. 31 - fixedBits free, the prefix above.
CodeBlockRange CodeRangeOf(const BlockRange& range);

// The bench's table of an exact count: the reference's counts 0, 1, 2 as results 0, 1, 2 and its
// flagged blocks as 3, uncorrectable.
AgreementTable AgreementTableOf(const CodeAgreement& agreement);

struct ExactAgreement {
    AgreementTable table;
    int classDimension = 0;            // d: the range's blocks fall into 2^d key classes
    std::uint64_t blocksPerClass = 0;  // range size / 2^d
};

// On `threads` workers, the same for any number.
ExactAgreement CountAgreementExactly(const DecoderPair& pair, const BlockRange& range = {},
                                     unsigned threads = 1);

// Called on the calling thread about five times a second with the blocks done so far.
using BruteForceProgress = std::function<void(std::uint64_t blocksDone, std::uint64_t blocksTotal)>;

// Decodes every block of the range with both batch decoders, on `threads` threads (at least 1).
// The decoders are of one code of length 32 and report 0..3 (the flagged blocks as 3, as the
// bench's batch decoders do); the range must fix at most 16 bits, the brute force's unit of work
// being a whole high half.
AgreementTable CountAgreementByBruteForce(const linearcode::BatchTableDecoder& reference,
                                          const linearcode::BatchTableDecoder& underTest,
                                          const BlockRange& range = {}, unsigned threads = 1,
                                          const BruteForceProgress& progress = {});

// The bench's pair: the reference's batch decoder against the one of the pair's matrix and ROM.
AgreementTable CountAgreementByBruteForce(const DecoderPair& pair, const BlockRange& range = {},
                                          unsigned threads = 1,
                                          const BruteForceProgress& progress = {});

// The same two counts over the high halves [hiBegin, hiEnd) of the blocks, the blocks
// hiBegin << 16 up to (hiEnd << 16) - 1, hiEnd at most 65536: a shard of a sweep in units of
// high halves. The exact count adds the exact counts of the aligned ranges the halves fall into.
AgreementTable CountAgreementByBruteForceOnHalves(const linearcode::BatchTableDecoder& reference,
                                                  const linearcode::BatchTableDecoder& underTest,
                                                  unsigned hiBegin, unsigned hiEnd,
                                                  unsigned threads = 1,
                                                  const BruteForceProgress& progress = {});
AgreementTable CountAgreementByBruteForceOnHalves(const DecoderPair& pair, unsigned hiBegin,
                                                  unsigned hiEnd, unsigned threads = 1,
                                                  const BruteForceProgress& progress = {});
AgreementTable CountAgreementExactlyOnHalves(const DecoderPair& pair, unsigned hiBegin,
                                             unsigned hiEnd, unsigned threads = 1);

}  // namespace analysis
