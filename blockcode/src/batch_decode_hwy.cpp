// The batch decoders' AVX2 path, written with Highway: per lane the scalar path's work, as
// gathers. The syndrome is the XOR of three gathers from the 16-bit piece tables (four bytes
// read at the entry's byte offset, the upper two masked off), and a fourth gather fetches the
// packed outcome. Highway compiles the code once per x86 target; the AVX2 instance is the one
// called.
#include <cstddef>
#include <cstdint>

#include "batch_paths.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "batch_decode_hwy.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace blockcode::detail::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

std::size_t DecodeLanes(const SyndromeBatchDecoder& decoder, const CodeWord* received,
                        CodeWord* corrected, std::uint8_t* results, std::size_t count) {
    const hn::ScalableTag<std::uint32_t> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const std::size_t lanes = hn::Lanes(d);
    constexpr int kPieceBytes = 2 * SyndromeBatchDecoder::kPieceValues;

    // Four-byte reads at two-byte offsets: the base is only handed to the gather.
    const auto* pieces = reinterpret_cast<const std::uint32_t*>(decoder.pieceSyndromes());
    const std::uint32_t* outcomes = decoder.outcomes();
    const auto syndromeMask = hn::Set(d, kBatchSyndromes - 1);
    const auto one = hn::Set(d, 1);
    const auto bitNumber = hn::Set(d, 31);

    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto word = hn::LoadU(d, received + i);
        const auto offset0 = hn::ShiftLeft<1>(hn::And(word, hn::Set(d, 0x7FF)));
        const auto offset1 =
            hn::Add(hn::And(hn::ShiftRight<10>(word), hn::Set(d, 0xFFE)), hn::Set(d, kPieceBytes));
        const auto offset2 = hn::Add(hn::And(hn::ShiftRight<21>(word), hn::Set(d, 0x7FE)),
                                     hn::Set(d, 2 * kPieceBytes));
        const auto syndrome =
            hn::And(hn::Xor(hn::Xor(hn::GatherOffset(d, pieces, hn::BitCast(di, offset0)),
                                    hn::GatherOffset(d, pieces, hn::BitCast(di, offset1))),
                            hn::GatherOffset(d, pieces, hn::BitCast(di, offset2))),
                    syndromeMask);
        const auto outcome = hn::GatherIndex(d, outcomes, hn::BitCast(di, syndrome));

        // Bit 5 of a bit number field is set only for kNoBit.
        const auto first = hn::AndNot(hn::ShiftRight<5>(outcome), one)
                           << hn::And(outcome, bitNumber);
        const auto second = hn::AndNot(hn::ShiftRight<11>(outcome), one)
                            << hn::And(hn::ShiftRight<6>(outcome), bitNumber);
        hn::StoreU(hn::Xor(word, hn::Xor(first, second)), d, corrected + i);
        hn::StoreU(hn::TruncateTo(d8, hn::ShiftRight<12>(outcome)), d8, results + i);
    }
    return i;
}

}  // namespace blockcode::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace blockcode::detail {

bool HasAvx2Code() { return (HWY_TARGETS & HWY_AVX2) != 0; }

std::size_t DecodeAvx2([[maybe_unused]] const SyndromeBatchDecoder& decoder,
                       [[maybe_unused]] const CodeWord* received,
                       [[maybe_unused]] CodeWord* corrected, [[maybe_unused]] std::uint8_t* results,
                       [[maybe_unused]] std::size_t count) {
#if HWY_TARGETS & HWY_AVX2
    return N_AVX2::DecodeLanes(decoder, received, corrected, results, count);
#else
    return 0;
#endif
}

}  // namespace blockcode::detail
#endif
