// Both batch decoders, on every path this processor runs, against the one-block decoders on every
// one of the 2^32 received blocks: blockcode::ReferenceDecodeBatch against ReferenceDecode, and
// matrixdecoder::BatchDecoderUnderTest against RomDecode, built from the same matrix file.
// Usage: batch_all_blocks MATRIX [THREADS] [BLOCKS]; BLOCKS (a multiple of 65536, default 2^32)
// runs the first BLOCKS blocks only. Exit status 0 when every block agrees, 1 when one does not.
//
// Each thread takes chunks of 65536 consecutive blocks, decodes each chunk once with the
// one-block decoders and once per path and decoder with the batch decoders, and compares
// corrected block and result block by block. Both batch decoders are BatchTableDecoders on the
// narrow kernels; the threads run every path at once, so each kernel is called with its path
// (linearcode::DecodeNarrow) rather than through a path forced for the whole process.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all_blocks.h"
#include "blockcode/batch_decode.h"
#include "blockcode/reference_decoder.h"
#include "linearcode/narrow_batch_kernels.h"
#include "matrixdecoder/batch_decode.h"

namespace {

using allblocks::kChunk;
using blockcode::CodeWord;
using linearcode::BatchPath;

struct Decoders {
    const matrixdecoder::ParityMatrix& matrix;
    const matrixdecoder::DecoderRom& rom;
    const linearcode::NarrowBatchTables& reference;
    const linearcode::NarrowBatchTables& underTest;
    const std::vector<BatchPath>& paths;
};

// Checks the chunk of blocks first .. first + kChunk - 1, in buffers of the thread's own.
class ChunkChecker {
public:
    ChunkChecker(const Decoders& decoders, allblocks::Differences& differences)
        : decoders_(decoders), differences_(differences) {}

    void operator()(CodeWord first) {
        for (std::uint32_t i = 0; i < kChunk; ++i) {
            received_[i] = first + i;
            reference_[i] = received_[i];
            referenceResults_[i] =
                static_cast<std::uint8_t>(blockcode::ReferenceDecode(reference_[i]));
            blockcode::CodeBits bits = blockcode::UnpackBits(received_[i]);
            underTestReports_[i] = matrixdecoder::ReportOf(
                matrixdecoder::RomDecode(decoders_.matrix, decoders_.rom, bits));
            underTest_[i] = blockcode::PackBits(bits);
        }
        for (const BatchPath path : decoders_.paths) {
            linearcode::DecodeNarrow(decoders_.reference, received_.data(), corrected_.data(),
                                     results_.data(), kChunk, path);
            for (std::uint32_t i = 0; i < kChunk; ++i) {
                if (corrected_[i] != reference_[i] || results_[i] != referenceResults_[i])
                    Record(received_[i], "ReferenceDecodeBatch", path);
            }
            linearcode::DecodeNarrow(decoders_.underTest, received_.data(), corrected_.data(),
                                     results_.data(), kChunk, path);
            for (std::uint32_t i = 0; i < kChunk; ++i) {
                if (corrected_[i] != underTest_[i] || results_[i] != underTestReports_[i])
                    Record(received_[i], "BatchDecoderUnderTest", path);
            }
        }
    }

private:
    void Record(CodeWord word, const char* decoder, BatchPath path) {
        char line[32];
        std::snprintf(line, sizeof line, "CodeWord %08x: ", word);
        differences_.Record(line + std::string(decoder) + " on the " +
                            std::string(linearcode::BatchPathName(path)) + " path");
    }

    const Decoders& decoders_;
    allblocks::Differences& differences_;
    std::vector<CodeWord> received_ = std::vector<CodeWord>(kChunk);
    std::vector<CodeWord> reference_ = std::vector<CodeWord>(kChunk);
    std::vector<CodeWord> underTest_ = std::vector<CodeWord>(kChunk);
    std::vector<CodeWord> corrected_ = std::vector<CodeWord>(kChunk);
    std::vector<std::uint8_t> referenceResults_ = std::vector<std::uint8_t>(kChunk);
    std::vector<std::uint8_t> underTestReports_ = std::vector<std::uint8_t>(kChunk);
    std::vector<std::uint8_t> results_ = std::vector<std::uint8_t>(kChunk);
};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<allblocks::Run> run = allblocks::StartRun(argc, argv);
    if (!run) return 2;
    const matrixdecoder::BatchDecoderUnderTest underTest(run->matrix, run->rom);
    const std::vector<BatchPath> paths = linearcode::RunnableBatchPaths();
    const linearcode::NarrowBatchTables* reference =
        blockcode::ReferenceBatchDecoder().narrowTables();
    const linearcode::NarrowBatchTables* tested = underTest.batch().narrowTables();
    if (reference == nullptr || tested == nullptr) {
        std::fprintf(stderr,
                     "batch_all_blocks: the bench's decoders do not take the narrow kernels\n");
        return 2;
    }
    const Decoders decoders{run->matrix, run->rom, *reference, *tested, paths};

    allblocks::Differences differences;
    const double seconds = allblocks::CheckChunks(
        *run, [&] { return std::make_unique<ChunkChecker>(decoders, differences); });

    std::string pathNames;
    for (const BatchPath path : paths) {
        if (!pathNames.empty()) pathNames += ", ";
        pathNames += linearcode::BatchPathName(path);
    }
    std::printf("Matrix: %s\n", run->matrixFile);
    std::printf("Received blocks: %llu of 4294967296, on %u threads, in %.1f s\n",
                static_cast<unsigned long long>(run->blocks), run->threads, seconds);
    std::printf("Paths: %s\n", pathNames.c_str());
    differences.PrintExamples();
    std::printf("Block decodes that differ from the one-block decoders: %llu\n",
                static_cast<unsigned long long>(differences.count()));
    return differences.count() == 0 ? 0 : 1;
}
