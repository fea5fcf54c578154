// The narrow tables compiled from a table decoder, their scalar kernel and the choice of kernel
// by path.
#include <algorithm>
#include <bit>
#include <cassert>
#include <string>
#include <vector>

#include "linearcode/code_error.h"
#include "linearcode/narrow_batch_kernels.h"
#include "narrow_kernel_paths.h"

namespace linearcode {
namespace {

std::uint8_t ReportOf(const TableDecoder& decoder, std::uint32_t s, std::uint8_t flaggedReport) {
    const std::uint8_t report = decoder.report(s);
    return report == kFlagged ? flaggedReport : report;
}

// Why the narrow kernels cannot hold the table, or "" when they can; the distinct reports, in
// ascending order, into `reports`.
std::string MisfitOf(const TableDecoder& decoder, std::uint8_t flaggedReport,
                     std::vector<std::uint8_t>& reports) {
    if (decoder.length() > kNarrowPositions || decoder.checkCount() > kNarrowChecks) {
        return "a table decoder of " + std::to_string(decoder.length()) + " positions and " +
               std::to_string(decoder.checkCount()) + " checks is wider than the narrow kernels' " +
               std::to_string(kNarrowPositions) + " and " + std::to_string(kNarrowChecks);
    }
    for (const Word& toggle : decoder.distinctToggleMasks()) {
        if (toggle.popcount() > 2) {
            return "a toggle of " + std::to_string(toggle.popcount()) +
                   " positions: the narrow kernels toggle at most two";
        }
    }
    std::array<bool, 256> seen{};
    for (std::uint32_t s = 0; s < decoder.syndromeCount(); ++s)
        seen[ReportOf(decoder, s, flaggedReport)] = true;
    reports.clear();
    for (unsigned r = 0; r < 256; ++r) {
        if (seen[r]) reports.push_back(static_cast<std::uint8_t>(r));
    }
    if (reports.size() > 4) {
        return std::to_string(reports.size()) +
               " distinct reports: the narrow kernels hold at most four";
    }
    return "";
}

// Row `output` of the 8x8 bit matrix that multiplies block byte `byte`: bit j is bit
// `syndromeBit` of the syndrome of the byte's bit j. Byte 7 - i of an affine matrix selects the
// input bits whose XOR is output bit i.
template <class BitSyndromes>
std::uint64_t AffineRow(const BitSyndromes& syndromeOfBit, int byte, int output, int syndromeBit) {
    std::uint64_t row = 0;
    for (std::size_t j = 0; j < 8; ++j)
        row |=
            std::uint64_t{syndromeOfBit[8 * static_cast<std::size_t>(byte) + j] >> syndromeBit & 1u}
            << j;
    return row << 8 * (7 - output);
}

// Four blocks at a time: their twenty lookups are independent, so the processor overlaps them,
// and all four are read before any is written back, so no load waits to see whether it reads
// a block just stored. The byte tables (4 KiB) and the outcomes (16 KiB) stay in the first-level
// cache beside the blocks. (16-bit byte tables and the toggles and reports in two tables of their
// own, 12 KiB in all, measured up to a tenth slower: one more load per block.)
void DecodeScalar(const NarrowBatchTables& tables, const std::uint32_t* received,
                  std::uint32_t* corrected, std::uint8_t* reports, std::size_t count) {
    const std::uint64_t* outcomes = tables.togglesAndReports();
    constexpr std::size_t kGroup = 4;
    std::size_t i = 0;
    for (; i + kGroup <= count; i += kGroup) {
        std::uint32_t word[kGroup];
        std::uint64_t outcome[kGroup];
        for (std::size_t k = 0; k < kGroup; ++k) word[k] = received[i + k];
        for (std::size_t k = 0; k < kGroup; ++k) outcome[k] = outcomes[tables.syndromeOf(word[k])];
        for (std::size_t k = 0; k < kGroup; ++k) {
            corrected[i + k] = word[k] ^ static_cast<std::uint32_t>(outcome[k]);
            reports[i + k] = static_cast<std::uint8_t>(outcome[k] >> 32);
        }
    }
    for (; i < count; ++i) {
        const std::uint32_t word = received[i];
        const std::uint64_t outcome = outcomes[tables.syndromeOf(word)];
        corrected[i] = word ^ static_cast<std::uint32_t>(outcome);
        reports[i] = static_cast<std::uint8_t>(outcome >> 32);
    }
}

}  // namespace

bool NarrowBatchTables::Fits(const TableDecoder& decoder, std::uint8_t flaggedReport) {
    std::vector<std::uint8_t> reports;
    return MisfitOf(decoder, flaggedReport, reports).empty();
}

NarrowBatchTables::NarrowBatchTables(const TableDecoder& decoder, std::uint8_t flaggedReport)
    : length_(decoder.length()), checks_(decoder.checkCount()) {
    std::vector<std::uint8_t> reports;
    if (const std::string misfit = MisfitOf(decoder, flaggedReport, reports); !misfit.empty())
        throw CodeError(misfit);
    pieces_ = std::max(1, static_cast<int>(decoder.syndromeCount() / 128));
    // A report of at most 3 is its own code, as the bench's result codes are; otherwise the codes
    // number the distinct reports in ascending order.
    reportIsCode_ = reports.back() <= 3;
    for (std::size_t c = 0; c < reportOfCode_.size(); ++c) {
        reportOfCode_[c] = reportIsCode_        ? static_cast<std::uint8_t>(c)
                           : c < reports.size() ? reports[c]
                                                : 0;
    }
    const auto codeOf = [&](std::uint8_t report) {
        if (reportIsCode_) return unsigned{report};
        return static_cast<unsigned>(std::ranges::find(reports, report) - reports.begin());
    };

    BitSyndromes syndromeOfBit{};
    for (int k = 0; k < length_; ++k)
        syndromeOfBit[static_cast<std::size_t>(k)] =
            static_cast<std::uint16_t>(decoder.matrix().column(k));
    Outcomes outcomes{};
    const std::uint8_t zeroReport = ReportOf(decoder, 0, flaggedReport);
    outcomes.fill(PackOutcome(codeOf(zeroReport), zeroReport, kNoBit, kNoBit));  // unreached
    for (std::uint32_t s = 0; s < decoder.syndromeCount(); ++s) {
        unsigned bits[2] = {kNoBit, kNoBit};
        int count = 0;
        ForEachBit(decoder.toggle(s),
                   [&](int index) { bits[count++] = static_cast<unsigned>(index); });
        const std::uint8_t report = ReportOf(decoder, s, flaggedReport);
        outcomes[s] = PackOutcome(codeOf(report), report, bits[0], bits[1]);
    }
    Compile(syndromeOfBit, outcomes);
}

void NarrowBatchTables::Compile(const BitSyndromes& syndromeOfBit, const Outcomes& outcomes) {
    outcomes_ = outcomes;
    for (int s = 0; s < kNarrowSyndromes; ++s) {
        const std::uint32_t o = outcomes[static_cast<std::size_t>(s)];
        const auto toggles = static_cast<std::uint32_t>(std::uint64_t{1} << (o & 63u) ^
                                                        std::uint64_t{1} << (o >> 6 & 63u));
        togglesAndReports_[static_cast<std::size_t>(s)] = toggles | std::uint64_t{o >> 16 & 255u}
                                                                        << 32;
        firstBytes_[static_cast<std::size_t>(s)] =
            static_cast<std::uint8_t>((o & 63u) | (o >> 12 & 3u) << 6);
        secondBytes_[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(o >> 6 & 63u);
    }
    FindPairedSecond(syndromeOfBit, outcomes);
    // Each table entry adds one bit's syndrome to the entry with that bit cleared.
    for (int piece = 0; piece < 3; ++piece) {
        for (unsigned v = 1; v < kPieceValues; ++v) {
            const int bit = kPieceBits * piece + std::countr_zero(v);
            const std::uint16_t step =
                bit < kNarrowPositions ? syndromeOfBit[static_cast<std::size_t>(bit)] : 0;
            pieceSyndromes_[kPieceValues * piece + v] =
                pieceSyndromes_[kPieceValues * piece + (v & (v - 1))] ^ step;
        }
    }
    for (int byte = 0; byte < 4; ++byte) {
        for (unsigned v = 1; v < 256; ++v) {
            byteSyndromes_[256 * byte + v] =
                byteSyndromes_[256 * byte + (v & (v - 1))] ^
                syndromeOfBit[8 * static_cast<std::size_t>(byte) +
                              static_cast<std::size_t>(std::countr_zero(v))];
        }
    }
    // Qword lane q of the AVX-512 kernel holds byte q / 2 of eight blocks. The entry matrix gives
    // syndrome bits 0..6 in bits 0..6, the piece matrices syndrome bits 7..10 in bits 0..3 (first
    // 64 blocks of a step) or 4..7 (second 64), so that the two sets' pieces share one register.
    for (std::size_t q = 0; q < 8; ++q) {
        const int byte = static_cast<int>(q / 2);
        for (int i = 0; i < 7; ++i) affineEntry_[q] |= AffineRow(syndromeOfBit, byte, i, i);
        for (int i = 0; i < 4; ++i) {
            affinePieceFirst_[q] |= AffineRow(syndromeOfBit, byte, i, 7 + i);
            affinePieceSecond_[q] |= AffineRow(syndromeOfBit, byte, 4 + i, 7 + i);
        }
    }
}

// Most decoders toggle a second bit only where they toggle a first, and then the second bit is
// decided by the syndrome left after the first: s ^ syndromeOfBit[first] (for a decoder of up to
// two errors, the syndrome of the other error). So the second bit number can be read from a
// 128-entry table (secondOfKey_) at a 7-bit key of that syndrome, where the key is a linear map
// of the syndrome that gives different keys to the syndromes left that call for different second
// bits. The map is searched for among random 11x7 bit matrices (a fixed sequence, so the choice
// is the same on every run); for the bench's reference decoder the syndromes left are 0 and the
// 32 columns, and one map in a few hundred fits. A decoder with no such map, or one that toggles
// a second bit without a first, keeps the second outcome table.
void NarrowBatchTables::FindPairedSecond(const BitSyndromes& syndromeOfBit,
                                         const Outcomes& outcomes) {
    // The syndromes left after the first bit, each with the second bit it calls for.
    std::array<std::uint8_t, kNarrowSyndromes> secondAfter{};  // 0: none seen, else bit + 1
    std::array<std::uint16_t, kNarrowSyndromes> left{};
    int leftCount = 0;
    for (std::size_t s = 0; s < kNarrowSyndromes; ++s) {
        const unsigned first = outcomes[s] & 63u, second = outcomes[s] >> 6 & 63u;
        if (first >= kNoBit) {
            if (second < kNoBit) return;
            continue;
        }
        const unsigned rest = static_cast<unsigned>(s) ^ syndromeOfBit[first];
        if (secondAfter[rest] == 0) {
            secondAfter[rest] = static_cast<std::uint8_t>(second + 1);
            left[static_cast<std::size_t>(leftCount++)] = static_cast<std::uint16_t>(rest);
        } else if (secondAfter[rest] != second + 1) {
            return;  // the second bit does not follow from the syndrome left
        }
    }
    if (leftCount > kSecondKeys) return;

    std::uint64_t random = 0x9E3779B97F4A7C15u;  // xorshift64
    for (int attempt = 0; attempt < kPairingAttempts; ++attempt) {
        std::array<std::uint8_t, kNarrowChecks> keyOfBit{};  // the map's columns
        for (auto& column : keyOfBit) {
            random ^= random << 13;
            random ^= random >> 7;
            random ^= random << 17;
            column = static_cast<std::uint8_t>(random & (kSecondKeys - 1));
        }
        const auto keyOf = [&](unsigned syndrome) {
            unsigned key = 0;
            for (std::size_t bit = 0; bit < kNarrowChecks; ++bit) {
                if (syndrome >> bit & 1u) key ^= keyOfBit[bit];
            }
            return key;
        };
        std::array<std::uint8_t, kSecondKeys> second{};  // 0: free, else bit + 1
        bool fits = true;
        for (int i = 0; i < leftCount && fits; ++i) {
            const std::uint16_t rest = left[static_cast<std::size_t>(i)];
            std::uint8_t& slot = second[keyOf(rest)];
            if (slot == 0) slot = secondAfter[rest];
            fits = slot == secondAfter[rest];
        }
        if (!fits) continue;

        pairedSecond_ = true;
        for (std::size_t k = 0; k < kSecondKeys; ++k)
            secondOfKey_[k] = static_cast<std::uint8_t>(second[k] == 0 ? kNoBit : second[k] - 1);
        for (std::size_t bit = 0; bit < kNarrowPositions; ++bit)
            keyOfFirst_[bit] = static_cast<std::uint8_t>(keyOf(syndromeOfBit[bit]));
        // Output bit i of the key from the entry's bits 0..6 (syndrome bits 0..6) and from the
        // piece's bits 0..3 (syndrome bits 7..10), the same matrix in every qword.
        for (int i = 0; i < 8; ++i) {
            std::uint64_t fromEntry = 0, fromPiece = 0;
            for (std::size_t j = 0; j < 7; ++j)
                fromEntry |= std::uint64_t{keyOfBit[j] >> i & 1u} << j;
            for (std::size_t j = 0; j < 4; ++j)
                fromPiece |= std::uint64_t{keyOfBit[7 + j] >> i & 1u} << j;
            for (std::size_t q = 0; q < 8; ++q) {
                affineKeyOfEntry_[q] |= fromEntry << 8 * (7 - i);
                affineKeyOfPiece_[q] |= fromPiece << 8 * (7 - i);
            }
        }
        return;
    }
}

void DecodeNarrow(const NarrowBatchTables& tables, const std::uint32_t* received,
                  std::uint32_t* corrected, std::uint8_t* reports, std::size_t count,
                  BatchPath path) {
    assert(BatchPathRuns(path));
    std::size_t done = 0;
    switch (path) {
        case BatchPath::kScalar:
            break;
        case BatchPath::kAvx2:
            done = detail::DecodeNarrowAvx2(tables, received, corrected, reports, count);
            break;
        case BatchPath::kAvx512Gfni:
            done = detail::DecodeNarrowAvx512(tables, received, corrected, reports, count);
            break;
    }
    DecodeScalar(tables, received + done, corrected + done, reports + done, count - done);
}

}  // namespace linearcode
