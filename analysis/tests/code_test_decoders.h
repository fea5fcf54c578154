// Decoder pairs of small codes for the tests of the analyses of any code, and the literal brute
// force over every block those analyses are held against.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/code_agreement.h"
#include "analysis/code_survey.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/gf2.h"
#include "linearcode/table_decoder.h"
#include "linearcode/weight_distribution.h"

namespace analysis::codetests {

using linearcode::LinearCode;
using linearcode::ParityCheckMatrix;
using linearcode::TableDecoder;
using linearcode::Word;

struct NamedDecoder {
    std::string name;
    TableDecoder decoder;
};

inline TableDecoder RomDecoderOf(const ParityCheckMatrix& matrix, int errors) {
    return linearcode::DecoderOfRom(matrix, linearcode::BuildDecoderRom(matrix, errors));
}

inline ParityCheckMatrix WithColumns(const ParityCheckMatrix& matrix,
                                     const std::vector<std::pair<int, std::uint32_t>>& changes) {
    std::vector<std::uint32_t> columns = matrix.columns();
    for (const auto& [index, value] : changes) columns[index] = value;
    return {matrix.checks(), columns};
}

// A random matrix of `checks` rows and full rank, from a fixed seed.
inline ParityCheckMatrix RandomFullRankMatrix(int checks, int length, std::uint32_t seed) {
    std::mt19937 random(seed);
    for (;;) {
        std::vector<std::uint32_t> columns(length);
        for (std::uint32_t& column : columns) column = random() & ((1u << checks) - 1);
        const ParityCheckMatrix matrix(checks, columns);
        if (linearcode::Rank(matrix.rows()) == checks) return matrix;
    }
}

// Decoders under test of the code: its own ROM decoder, and ROM decoders of broken matrices: a
// zero column, a repeated column, a random matrix of full rank, and one with a check more.
inline std::vector<NamedDecoder> DecodersUnderTest(const LinearCode& code) {
    const ParityCheckMatrix& h = code.matrix();
    const int t = std::max(1, linearcode::CorrectableErrors(code));
    const int r = h.checks(), n = h.length();
    std::vector<NamedDecoder> decoders;
    decoders.push_back({"own ROM", RomDecoderOf(h, t)});
    decoders.push_back({"zero column", RomDecoderOf(WithColumns(h, {{2, 0}}), t)});
    decoders.push_back(
        {"repeated column", RomDecoderOf(WithColumns(h, {{1, h.column(n - 1)}}), t)});
    decoders.push_back({"random", RomDecoderOf(RandomFullRankMatrix(r, n, 17), t)});
    if (r < linearcode::kMaxChecks) {
        decoders.push_back({"random, a check more", linearcode::BuildBoundedDistanceDecoder(
                                                        RandomFullRankMatrix(r + 1, n, 29), t)});
    }
    return decoders;
}

// The survey's counts by decoding, in units of (pattern, code block): every pattern on every code
// block when `everyCodeBlock` (2^(n + k) decodings), else every pattern on every distinct
// syndrome the code blocks give each decoder, the count of code blocks per syndrome applied. Burst
// rows count no data bits, as the survey's do.
struct BruteForceRows {
    std::vector<CodeSurveyRow> byWeight, byBurst;
};

// The distinct syndromes the code blocks give the decoder's matrix.
inline std::vector<std::uint32_t> CodeBlockSyndromes(const LinearCode& code,
                                                     const TableDecoder& decoder) {
    std::vector<bool> seen(decoder.syndromeCount(), false);
    std::vector<std::uint32_t> syndromes;
    Word block;
    for (std::uint64_t i = 0;;) {
        const std::uint32_t s = decoder.syndromeOf(block);
        if (!seen[s]) {
            seen[s] = true;
            syndromes.push_back(s);
        }
        if (++i == (std::uint64_t{1} << code.dimension())) break;
        block ^= code.generator()[std::countr_zero(i)];
    }
    return syndromes;
}

inline int BurstLength(const Word& word) {
    if (word.none()) return 0;
    int highest = 127;
    while (!word.test(highest)) --highest;
    return highest - word.lowestBit() + 1;
}

inline void TallyOutcome(CodeOutcomeCounts& counts, const Word& errorsLeft, bool flagged,
                         const Word& data, std::uint64_t weight, bool withData) {
    const bool right = errorsLeft.none();
    counts.flagged += flagged ? weight : 0;
    counts.corrected += !flagged && right ? weight : 0;
    counts.miscorrected += !flagged && !right ? weight : 0;
    if (!withData) return;
    const std::uint64_t wrong = static_cast<std::uint64_t>((errorsLeft & data).popcount());
    counts.dataBitErrors += wrong * weight;
    counts.flaggedDataBitErrors += flagged ? wrong * weight : 0;
}

inline BruteForceRows SurveyByBruteForce(const LinearCode& code, const TableDecoder& reference,
                                         const TableDecoder& underTest, bool everyCodeBlock) {
    const int n = code.length(), k = code.dimension();
    BruteForceRows rows{std::vector<CodeSurveyRow>(n + 1), std::vector<CodeSurveyRow>(n + 1)};
    const std::vector<std::uint32_t> referenceSyndromes = CodeBlockSyndromes(code, reference);
    const std::vector<std::uint32_t> underTestSyndromes = CodeBlockSyndromes(code, underTest);
    const auto tallyOne = [&](CodeOutcomeCounts& byWeight, CodeOutcomeCounts& byBurst,
                              const TableDecoder& decoder,
                              const std::vector<std::uint32_t>& syndromes, const Word& e) {
        if (everyCodeBlock) {
            Word block;
            for (std::uint64_t i = 0;;) {
                const linearcode::Decoded out = decoder.Decode(block ^ e);
                const Word left = out.word ^ block;
                TallyOutcome(byWeight, left, out.flagged(), code.dataMask(), 1, true);
                if (e.any()) TallyOutcome(byBurst, left, out.flagged(), code.dataMask(), 1, false);
                if (++i == (std::uint64_t{1} << k)) break;
                block ^= code.generator()[std::countr_zero(i)];
            }
            return;
        }
        const std::uint64_t blocksPerSyndrome = (std::uint64_t{1} << k) / syndromes.size();
        for (const std::uint32_t x : syndromes) {
            const std::uint32_t s = decoder.syndromeOf(e) ^ x;
            const Word left = e ^ decoder.toggle(s);
            const bool flagged = decoder.report(s) == linearcode::kFlagged;
            TallyOutcome(byWeight, left, flagged, code.dataMask(), blocksPerSyndrome, true);
            if (e.any())
                TallyOutcome(byBurst, left, flagged, code.dataMask(), blocksPerSyndrome, false);
        }
    };
    CodeOutcomeCounts unused;
    for (std::uint64_t v = 0; v < (std::uint64_t{1} << n); ++v) {
        const Word e(v, 0);
        CodeSurveyRow& weightRow = rows.byWeight[e.popcount()];
        CodeSurveyRow& burstRow = e.any() ? rows.byBurst[BurstLength(e)] : rows.byBurst[0];
        weightRow.patterns += 1;
        if (e.any()) burstRow.patterns += 1;
        tallyOne(weightRow.reference, e.any() ? burstRow.reference : unused, reference,
                 referenceSyndromes, e);
        tallyOne(weightRow.underTest, e.any() ? burstRow.underTest : unused, underTest,
                 underTestSyndromes, e);
    }
    return rows;
}

// Agreement by decoding every block of a range (2^f of them, f <= 24), the disagreements told
// apart by what the decoder under test toggles beside the reference's toggles.
inline CodeAgreement AgreementByBruteForce(const TableDecoder& reference,
                                           const TableDecoder& underTest,
                                           const CodeBlockRange& range) {
    std::vector<std::array<std::uint64_t, 3>> byReport(256);
    for (std::uint64_t z = 0; z < (std::uint64_t{1} << range.freeIndices); ++z) {
        const Word block = range.base ^ Word(z, 0);
        const linearcode::Decoded a = reference.Decode(block);
        const linearcode::Decoded b = underTest.Decode(block);
        const Word referenceToggle = a.word ^ block, testToggle = b.word ^ block;
        const int kind = a == b ? 0 : (testToggle & ~referenceToggle).any() ? 2 : 1;
        ++byReport[a.report][kind];
    }
    CodeAgreement result;
    const auto countsOf = [](const std::array<std::uint64_t, 3>& c) {
        return AgreementCounts{c[0], c[1], c[2]};
    };
    int maxCount = 0;
    for (int report = 0; report < linearcode::kFlagged; ++report) {
        if (byReport[report][0] + byReport[report][1] + byReport[report][2] != 0) maxCount = report;
    }
    for (int report = 0; report <= maxCount; ++report)
        result.byCount.push_back(countsOf(byReport[report]));
    result.flagged = countsOf(byReport[linearcode::kFlagged]);
    return result;
}

inline CodeAgreement AgreementByBruteForce(const TableDecoder& reference,
                                           const TableDecoder& underTest) {
    return AgreementByBruteForce(reference, underTest, {reference.length(), {}});
}

// The syndromes the code blocks give the decoder's matrix, from a basis of the generator's
// syndromes: for codes whose 2^k code blocks are too many to visit.
inline std::vector<std::uint32_t> SpanOfCodeSyndromes(const LinearCode& code,
                                                      const TableDecoder& decoder) {
    std::vector<std::uint32_t> basis;
    for (const Word& block : code.generator()) {
        std::uint32_t v = decoder.syndromeOf(block);
        for (const std::uint32_t b : basis) v = std::min(v, v ^ b);
        if (v == 0) continue;
        basis.push_back(v);
        std::sort(basis.rbegin(), basis.rend());  // reduce by the largest leading bits first
    }
    std::vector<std::uint32_t> span = {0};
    for (const std::uint32_t b : basis) {
        const std::size_t size = span.size();
        for (std::size_t i = 0; i < size; ++i) span.push_back(span[i] ^ b);
    }
    return span;
}

// The weight rows over a range of patterns by decoding each on every syndrome its code blocks
// give, in the survey's units: 2^m cases per pattern, m the larger span's dimension.
inline std::vector<CodeSurveyRow> WeightRowsOfRangeByBruteForce(const LinearCode& code,
                                                                const TableDecoder& reference,
                                                                const TableDecoder& underTest,
                                                                const CodeBlockRange& range) {
    const std::vector<std::uint32_t> referenceSpan = SpanOfCodeSyndromes(code, reference);
    const std::vector<std::uint32_t> underTestSpan = SpanOfCodeSyndromes(code, underTest);
    const std::uint64_t cases = std::max(referenceSpan.size(), underTestSpan.size());
    std::vector<CodeSurveyRow> rows(code.length() + 1);
    const auto tally = [&](CodeOutcomeCounts& counts, const TableDecoder& decoder,
                           const std::vector<std::uint32_t>& span, const Word& e) {
        const std::uint64_t weight = cases / span.size();
        for (const std::uint32_t x : span) {
            const std::uint32_t s = decoder.syndromeOf(e) ^ x;
            TallyOutcome(counts, e ^ decoder.toggle(s), decoder.report(s) == linearcode::kFlagged,
                         code.dataMask(), weight, true);
        }
    };
    for (std::uint64_t z = 0; z < (std::uint64_t{1} << range.freeIndices); ++z) {
        const Word e = range.base ^ Word(z, 0);
        CodeSurveyRow& row = rows[e.popcount()];
        row.patterns += 1;
        tally(row.reference, reference, referenceSpan, e);
        tally(row.underTest, underTest, underTestSpan, e);
    }
    return rows;
}

}  // namespace analysis::codetests
