// What both decoders of any code do with every error pattern, counted by the pattern's weight
// (0..n) and by burst length (1..n), exactly, without visiting the 2^n patterns.
//
//   const CodeSurvey survey = SurveyCode(code, reference, underTest);   // refuses above 4 GiB
//   survey.byWeight[3].underTest.miscorrected.ToDecimal() ...
//
// Outcomes (outcomes.h). A block sent as code block c and received as c ^ e is, after decoding,
// corrected (delivered as c, not flagged), flagged, or miscorrected (a wrong block delivered
// without a flag). The wrong data bits delivered (flagged blocks as received) are summed too, for
// the bit error rate; the data bits are the code's data positions.
//
// Cases. A decoder decides from its syndrome alone. The code blocks (the kernel of the code's
// matrix) give the decoder's matrix the syndromes V = H ker H_code: {0} for a matrix that checks
// the code, more for one that does not. Pattern e meets the syndromes H e ^ x for x in V, each on
// 2^(k - dim V) code blocks. Each decoder is counted in cases (pattern, x), and both are reported
// in the units of the one with the larger V: 2^m cases per pattern, m = caseDimension, each case
// standing for 2^(k - m) code blocks. With the reference's V = {0} the reference's counts are its
// pattern counts times 2^m, as the decoder under test's are.
//
// Algorithm (a weight-enumerating walk over classes). Modulo V, the class of a pattern is the XOR
// of its positions' column classes, and the pattern meets every syndrome of its class once. The
// table N[w][c], the patterns of weight w in class c, is built by adding the n positions one at a
// time, N'[w][c] = N[w][c] + N[w-1][c ^ column], and beside it D[w][c], the data bits those
// patterns hold, D'[w][c] = D[w][c] + D[w-1][c ^ column] (+ N[w-1][c ^ column] at a data
// position). Then, with the entry (a_s, report) at syndrome s:
//   flagged_w      = sum over flagged s of N[w][class s];
//   corrected_w    = the unflagged s whose toggle a_s has weight w and lies in s's class;
//   miscorrected_w = C(n, w) |V| - flagged_w - corrected_w.
// A pattern e at s delivers popcount((e ^ a_s) & data) wrong data bits: D[w][class s], changed by
// N[w][c] - 2 P_j[w][c] for each data bit j of a_s, where P_j[w][c] counts the patterns with bit
// j set. P_j follows from N alone: the patterns without j satisfy M[w][c] = N[w][c] -
// M[w-1][c ^ column_j], a chain through the two classes c and c ^ column_j, so each class and
// data bit met in a toggle costs O(n). Bursts (lowest and highest error length - 1 apart, every
// position between free, no wrap-around) take the same route per start position, growing the
// free interior one position at a time; their rows count no data bits.
//
// The walk costs O(n^2 2^(r - dim V)) additions on one thread (the two decoders' walks side by
// side). A decoder of more than 2^10 classes is counted instead by the MacWilliams identities
// (code_survey_transform.h): the Walsh–Hadamard transform of its flagged syndromes, and one per
// data bit its toggles hold, each summed against Krawtchouk polynomials by the weight of its dual
// word, O(k r 2^r) on the worker threads, one for every 2^12 syndromes at most (the (128,104)
// code in seconds). Both give the same counts; the tests hold them against each other
// and against brute force.
//
// Counts are exact (count.h): up to 2^128 patterns times 2^24 cases, and 128 times as many data
// bits. The class tables' cells are as narrow as the length allows (8 bytes up to n = 60, 16 up to
// 124, 24 beyond), the walk's additions being its cost. Memory, per decoder, computed first
// (CodeSurveyBytes) and refused above the caller's limit: for the walk two tables of
// (n + 1) 2^(r - dim V) cells and a few words per syndrome; for the transform 6 bytes a syndrome,
// a bit a syndrome per data bit and 4 bytes a syndrome per worker thread, the threads beyond the
// first only as many as the limit holds: at n = 128, r = 24 about 0.5 GB and 64 MiB a thread.
//
// On a range of the patterns (code_range.h: a base and free low indices) the walk starts from the
// base's weight and class and adds the free positions alone; a toggle is a corrected pattern only
// when it lies in the range, and a fixed data position is wrong in every pattern or in none.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/code_range.h"
#include "analysis/count.h"
#include "analysis/memory_budget.h"
#include "analysis/outcomes.h"
#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"

namespace analysis {

struct CodeOutcomeCounts {
    Count corrected;
    Count flagged;
    Count miscorrected;
    Count dataBitErrors;         // wrong data bits delivered, over every outcome (weight rows)
    Count flaggedDataBitErrors;  // of which in flagged blocks

    Count cases() const { return corrected + flagged + miscorrected; }
    Count frameErrors() const { return flagged + miscorrected; }  // not corrected
    Count of(BlockOutcome outcome) const;
    bool operator==(const CodeOutcomeCounts&) const = default;
};

// One weight or one burst length.
struct CodeSurveyRow {
    Count patterns;  // error patterns of this weight or burst length
    CodeOutcomeCounts reference;
    CodeOutcomeCounts underTest;

    bool operator==(const CodeSurveyRow&) const = default;
};

struct CodeSurvey {
    int length = 0;                   // n
    int dimension = 0;                // k, the code's data bits
    int caseDimension = 0;            // m: every pattern counted on 2^m cases
    int referenceCosetDimension = 0;  // dim V of each decoder's matrix
    int testCosetDimension = 0;
    std::vector<CodeSurveyRow> byWeight;  // [0..n]
    std::vector<CodeSurveyRow> byBurst;   // [1..n]; [0] unused

    Count casesPerPattern() const { return Count(1) << caseDimension; }
    Count codeBlocksPerCase() const { return Count(1) << (dimension - caseDimension); }
    bool operator==(const CodeSurvey&) const = default;
};

// Bytes the survey's tables take at their peak, the larger decoder's (the transform's with one
// worker thread).
std::uint64_t CodeSurveyBytes(const linearcode::LinearCode& code,
                              const linearcode::TableDecoder& reference,
                              const linearcode::TableDecoder& underTest);

// Both decoders on every pattern and every code block of the code, the transform on `threads`
// worker threads (0: all available), the counts the same on any number. Throws
// std::invalid_argument when a decoder's length is not the code's, MemoryLimitError when
// CodeSurveyBytes exceeds memoryLimit.
CodeSurvey SurveyCode(const linearcode::LinearCode& code, const linearcode::TableDecoder& reference,
                      const linearcode::TableDecoder& underTest,
                      std::uint64_t memoryLimit = kDefaultMemoryLimit, unsigned threads = 0);

// The weight rows alone over the error patterns of a range (code_range.h), by the same walk
// started at the base's weight and class and run over the free positions; byBurst is left empty.
// Also throws std::invalid_argument on a range that does not fit the code.
CodeSurvey SurveyCodeWeightsOnRange(const linearcode::LinearCode& code,
                                    const linearcode::TableDecoder& reference,
                                    const linearcode::TableDecoder& underTest,
                                    const CodeBlockRange& range,
                                    std::uint64_t memoryLimit = kDefaultMemoryLimit);

}  // namespace analysis
