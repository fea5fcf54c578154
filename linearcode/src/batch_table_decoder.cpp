// The batch table decoder's tables, its generic scalar kernel and the choice of kernel.
#include "linearcode/batch_table_decoder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <utility>

#include "batch_table_paths.h"
#include "linearcode/instruction_sets.h"

namespace linearcode {
namespace {

using ByteTable = std::array<std::uint32_t, 256>;

static_assert(sizeof(Word128) == 16,
              "a Word128 is two 64-bit lanes, byte b of the word at offset b");

// The syndrome by bytes: the bytes are read from memory one by one (a byte load is cheaper than a
// shift and a mask of the word's lane), through unsigned char, which may alias the Word128. The
// byte count is a template argument so that the lookups of a word unroll.
template <int kBytes>
struct ByByte {
    const ByteTable* tables;
    explicit ByByte(const BatchTableDecoder& decoder)
        : tables(&decoder.syndromeTables().ofByte(0)) {}
    std::uint32_t operator()(const Word128* word) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(word);
        std::uint32_t syndrome = 0;
        for (int b = 0; b < kBytes; ++b) syndrome ^= tables[b][bytes[b]];
        return syndrome;
    }
};

// The syndrome of a code of r <= 8 by pieces of 12 indices (BatchTableDecoder::pieceSyndromes):
// six lookups for 72 positions in place of nine, from shifts of the word's lanes; the piece
// across the lanes takes its high bits from lane 1.
template <int kPieces>
struct ByPiece {
    static constexpr int kBits = BatchTableDecoder::kPieceBits;
    const std::uint8_t* tables;
    explicit ByPiece(const BatchTableDecoder& decoder) : tables(decoder.pieceSyndromes()) {}
    std::uint32_t operator()(const Word128* word) const {
        const std::uint64_t lane0 = word->lane(0);
        const std::uint64_t lane1 = word->lane(1);
        std::uint32_t syndrome = 0;
        for (int p = 0; p < kPieces; ++p) {
            const int first = kBits * p;
            std::uint64_t bits = 0;
            if (first + kBits <= 64) {
                bits = lane0 >> first;
            } else if (first >= 64) {
                bits = lane1 >> (first - 64);
            } else {
                bits = lane0 >> first | lane1 << (64 - first);
            }
            const std::uint8_t* table = tables + (static_cast<std::size_t>(p) << kBits);
            syndrome ^= table[static_cast<std::uint32_t>(bits) & BatchTableDecoder::kPieceMask];
        }
        return syndrome;
    }
};

// Four blocks at a time: their lookups are independent, so the processor overlaps them. The
// entries of the next four are looked up before this four's toggles are read and written back,
// so that the lookups of one group run while the toggles of the one before wait on its entries;
// every block is read before it is written, and no load waits on a block just stored.
template <class Syndrome>
void DecodeScalarBy(const BatchTableDecoder& decoder, const Word128* received, Word128* corrected,
                    std::uint8_t* reports, std::size_t count) {
    const Syndrome syndromeOf(decoder);
    const std::uint32_t* entries = decoder.entries();
    const Word128* toggles = decoder.toggles();
    const auto finish = [&](std::size_t i, const Word128& word, std::uint32_t entry) {
        corrected[i] = word ^ toggles[entry & BatchTableDecoder::kToggleIndex];
        reports[i] = static_cast<std::uint8_t>(entry >> BatchTableDecoder::kReportShift);
    };
    constexpr std::size_t kGroup = 4;
    std::size_t i = 0;
    if (count >= kGroup) {
        std::uint32_t entry[kGroup];
        for (std::size_t k = 0; k < kGroup; ++k) entry[k] = entries[syndromeOf(received + k)];
        for (; i + 2 * kGroup <= count; i += kGroup) {
            Word128 word[kGroup];
            std::uint32_t next[kGroup];
            for (std::size_t k = 0; k < kGroup; ++k) word[k] = received[i + k];
            for (std::size_t k = 0; k < kGroup; ++k)
                next[k] = entries[syndromeOf(received + i + kGroup + k)];
            for (std::size_t k = 0; k < kGroup; ++k) finish(i + k, word[k], entry[k]);
            for (std::size_t k = 0; k < kGroup; ++k) entry[k] = next[k];
        }
        Word128 word[kGroup];
        for (std::size_t k = 0; k < kGroup; ++k) word[k] = received[i + k];
        for (std::size_t k = 0; k < kGroup; ++k) finish(i + k, word[k], entry[k]);
        i += kGroup;
    }
    for (; i < count; ++i) {
        const std::uint32_t entry = entries[syndromeOf(received + i)];
        finish(i, received[i], entry);
    }
}

using ScalarDecode = void (*)(const BatchTableDecoder&, const Word128*, Word128*, std::uint8_t*,
                              std::size_t);

// kByteKernels[b - 1] decodes words of b bytes, b = 1..16; kPieceKernels[p - 1] of p pieces.
template <std::size_t... kIndex>
constexpr std::array<ScalarDecode, sizeof...(kIndex)> MakeByteKernels(
    std::index_sequence<kIndex...>) {
    return {&DecodeScalarBy<ByByte<static_cast<int>(kIndex) + 1>>...};
}
template <std::size_t... kIndex>
constexpr std::array<ScalarDecode, sizeof...(kIndex)> MakePieceKernels(
    std::index_sequence<kIndex...>) {
    return {&DecodeScalarBy<ByPiece<static_cast<int>(kIndex) + 1>>...};
}
constexpr auto kByteKernels = MakeByteKernels(std::make_index_sequence<16>());
constexpr auto kPieceKernels =
    MakePieceKernels(std::make_index_sequence<BatchTableDecoder::kMostPieces>());

void DecodeScalar(const BatchTableDecoder& decoder, const Word128* received, Word128* corrected,
                  std::uint8_t* reports, std::size_t count) {
    const int pieces = decoder.pieceCount();
    const ScalarDecode kernel = pieces > 0 ? kPieceKernels[static_cast<std::size_t>(pieces - 1)]
                                           : kByteKernels[decoder.syndromeTables().bytes() - 1];
    kernel(decoder, received, corrected, reports, count);
}

void DecodeOnPath(const BatchTableDecoder& decoder, const Word128* received, Word128* corrected,
                  std::uint8_t* reports, std::size_t count) {
    std::size_t done = 0;
    if (ChosenBatchPath() == BatchPath::kAvx512Gfni)
        done = detail::DecodeTableAvx512(decoder, received, corrected, reports, count);
    DecodeScalar(decoder, received + done, corrected + done, reports + done, count - done);
}

}  // namespace

BatchTableDecoder::BatchTableDecoder(const TableDecoder& decoder, std::uint8_t flaggedReport)
    : length_(decoder.length()),
      checks_(decoder.checkCount()),
      syndromes_(decoder.matrix()),
      entries_(decoder.syndromeCount()) {
    // The kernels hold a code of n <= 128 in 16-byte blocks; a longer one keeps its masks whole
    // for the loop over lanes.
    if (length_ <= Word128::kBits) {
        toggles_.reserve(decoder.distinctToggles());
        for (const Word& mask : decoder.distinctToggleMasks()) toggles_.emplace_back(mask);
    } else {
        wideToggles_ = decoder.distinctToggleMasks();
    }
    for (std::uint32_t s = 0; s < decoder.syndromeCount(); ++s) {
        const std::uint8_t report =
            decoder.report(s) == kFlagged ? flaggedReport : decoder.report(s);
        entries_[s] = std::uint32_t{report} << kReportShift | decoder.toggleIndex(s);
    }
    if (NarrowBatchTables::Fits(decoder, flaggedReport))
        narrow_ = std::make_shared<const NarrowBatchTables>(decoder, flaggedReport);
    CompilePairEntries();
    CompilePieceSyndromes(decoder.matrix());
    // Row 7 - i of matrix (b, o) holds, at bit j, bit 8 o + i of the column of index 8 b + j: the
    // 16 bytes of the AVX-512 kernels' blocks, so for codes of up to 128 positions only.
    if (length_ > Word128::kBits) return;
    const ParityCheckMatrix& matrix = decoder.matrix();
    for (int index = 0; index < length_; ++index) {
        const std::uint32_t column = matrix.column(index);
        const int b = index / 8, j = index % 8;
        for (int bit = 0; bit < checks_; ++bit) {
            if ((column >> bit & 1u) == 0) continue;
            const int o = bit / 8, i = bit % 8;
            affine_[static_cast<std::size_t>(o)][static_cast<std::size_t>(b)] |=
                std::uint64_t{1} << (8 * (7 - i) + j);
        }
    }
}

void BatchTableDecoder::CompilePairEntries() {
    if (length_ > Word128::kBits) return;
    // Shift p of a 1 in lane 0 makes index p; in lane 1, p - 64, which wraps to 192 and more for
    // an index of lane 0. 0xFF makes no one in either lane.
    std::vector<std::uint64_t> pairs(entries_.size());
    for (std::size_t s = 0; s < entries_.size(); ++s) {
        const Word128& toggle = toggles_[entries_[s] & kToggleIndex];
        if (toggle.popcount() > 2) return;
        std::uint64_t shifts = 0xFFFF'FFFFu;
        int one = 0;
        ForEachBit(toggle, [&](int index) {
            const std::uint64_t inLane0 = static_cast<std::uint64_t>(index);
            const std::uint64_t inLane1 = static_cast<std::uint64_t>((index - 64) & 0xFF);
            shifts &= ~(std::uint64_t{0xFF} << (8 * one) | std::uint64_t{0xFF} << (8 * one + 16));
            shifts |= inLane0 << (8 * one) | inLane1 << (8 * one + 16);
            ++one;
        });
        pairs[s] = shifts | std::uint64_t{entries_[s] >> kReportShift} << 32;
    }
    pairEntries_ = std::move(pairs);
}

void BatchTableDecoder::CompilePieceSyndromes(const ParityCheckMatrix& matrix) {
    const int pieces = (length_ + kPieceBits - 1) / kPieceBits;
    if (checks_ > 8 || pieces > kMostPieces) return;
    pieces_ = pieces;
    pieceSyndromes_.assign(static_cast<std::size_t>(pieces) << kPieceBits, 0);
    for (int p = 0; p < pieces; ++p) {
        std::uint8_t* table = pieceSyndromes_.data() + (static_cast<std::size_t>(p) << kPieceBits);
        for (std::uint32_t v = 1; v <= kPieceMask; ++v) {
            const int index = kPieceBits * p + std::countr_zero(v);
            const std::uint32_t column = index < length_ ? matrix.column(index) : 0;
            table[v] = static_cast<std::uint8_t>(table[v & (v - 1)] ^ column);
        }
    }
}

void BatchTableDecoder::Decode(std::span<Word128> words, std::span<std::uint8_t> reports) const {
    assert(length_ <= Word128::kBits && words.size() == reports.size());
    DecodeOnPath(*this, words.data(), words.data(), reports.data(), words.size());
}

void BatchTableDecoder::Decode(std::span<const Word128> received, std::span<Word128> corrected,
                               std::span<std::uint8_t> reports) const {
    assert(length_ <= Word128::kBits);
    assert(received.size() == corrected.size() && received.size() == reports.size());
    assert(received.empty() || corrected.data() + corrected.size() <= received.data() ||
           received.data() + received.size() <= corrected.data());
    DecodeOnPath(*this, received.data(), corrected.data(), reports.data(), received.size());
}

void BatchTableDecoder::Decode(std::span<Word> words, std::span<std::uint8_t> reports) const {
    Decode(words, words, reports);
}

void BatchTableDecoder::Decode(std::span<const Word> received, std::span<Word> corrected,
                               std::span<std::uint8_t> reports) const {
    assert(received.size() == corrected.size() && received.size() == reports.size());
    if (length_ > Word128::kBits) {
        for (std::size_t i = 0; i < received.size(); ++i) {
            const std::uint32_t entry = entries_[syndromes_.Of(received[i])];
            corrected[i] = received[i] ^ wideToggles_[entry & kToggleIndex];
            reports[i] = static_cast<std::uint8_t>(entry >> kReportShift);
        }
        return;
    }
    // Through the kernels a cache-sized chunk at a time, as 16-byte blocks.
    constexpr std::size_t kChunk = 1024;
    std::array<Word128, kChunk> words;
    for (std::size_t first = 0; first < received.size(); first += kChunk) {
        const std::size_t n = std::min(kChunk, received.size() - first);
        for (std::size_t i = 0; i < n; ++i) words[i] = Word128(received[first + i]);
        DecodeOnPath(*this, words.data(), words.data(), reports.data() + first, n);
        if (received.data() == corrected.data()) {
            // In place: the lanes above the first two are the code's zeros already.
            for (std::size_t i = 0; i < n; ++i) {
                corrected[first + i].setLane(0, words[i].lane(0));
                corrected[first + i].setLane(1, words[i].lane(1));
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) corrected[first + i] = Word(words[i]);
        }
    }
}

void BatchTableDecoder::Decode(std::span<std::uint32_t> words,
                               std::span<std::uint8_t> reports) const {
    assert(length_ <= 32 && words.size() == reports.size());
    if (narrow_) {
        DecodeNarrow(*narrow_, words.data(), words.data(), reports.data(), words.size(),
                     ChosenBatchPath());
    } else {
        DecodeWide(words.data(), words.data(), reports.data(), words.size());
    }
}

void BatchTableDecoder::Decode(std::span<const std::uint32_t> received,
                               std::span<std::uint32_t> corrected,
                               std::span<std::uint8_t> reports) const {
    assert(length_ <= 32);
    assert(received.size() == corrected.size() && received.size() == reports.size());
    assert(received.empty() || corrected.data() + corrected.size() <= received.data() ||
           received.data() + received.size() <= corrected.data());
    if (narrow_) {
        DecodeNarrow(*narrow_, received.data(), corrected.data(), reports.data(), received.size(),
                     ChosenBatchPath());
    } else {
        DecodeWide(received.data(), corrected.data(), reports.data(), received.size());
    }
}

// 32-bit blocks of a table the narrow kernels do not hold, as Words through the generic kernels,
// a cache-sized chunk at a time.
void BatchTableDecoder::DecodeWide(const std::uint32_t* received, std::uint32_t* corrected,
                                   std::uint8_t* reports, std::size_t count) const {
    constexpr std::size_t kChunk = 1024;
    std::array<Word128, kChunk> words;
    for (std::size_t first = 0; first < count; first += kChunk) {
        const std::size_t n = std::min(kChunk, count - first);
        for (std::size_t i = 0; i < n; ++i) words[i] = Word128::FromUint32(received[first + i]);
        DecodeOnPath(*this, words.data(), words.data(), reports + first, n);
        for (std::size_t i = 0; i < n; ++i) corrected[first + i] = words[i].toUint32();
    }
}

}  // namespace linearcode
