// Both batch decoders, on every path this processor runs, against the one-block decoders on every
// one of the 2^32 received blocks: blockcode::ReferenceDecodeBatch against ReferenceDecode, and
// matrixdecoder::BatchDecoderUnderTest against RomDecode, built from the same matrix file.
// Usage: batch_all_blocks MATRIX [THREADS] [BLOCKS]; BLOCKS (a multiple of 65536, default 2^32)
// runs the first BLOCKS blocks only. Exit status 0 when every block agrees, 1 when one does not.
//
// Each thread takes chunks of 65536 consecutive blocks, decodes each chunk once with the
// one-block decoders and once per path and decoder with the batch decoders, and compares
// corrected block and result block by block.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all_blocks.h"
#include "blockcode/batch_decode.h"
#include "blockcode/reference_decoder.h"
#include "matrixdecoder/batch_decode.h"

namespace {

using allblocks::kChunk;
using blockcode::BatchPath;
using blockcode::CodeWord;

struct Decoders {
    const matrixdecoder::ParityMatrix& matrix;
    const matrixdecoder::DecoderRom& rom;
    const matrixdecoder::BatchDecoderUnderTest& underTest;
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
            blockcode::ReferenceDecodeBatch(received_, corrected_, results_, path);
            for (std::uint32_t i = 0; i < kChunk; ++i) {
                if (corrected_[i] != reference_[i] || results_[i] != referenceResults_[i])
                    Record(received_[i], "ReferenceDecodeBatch", path);
            }
            decoders_.underTest.Decode(received_, corrected_, results_, path);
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
                            std::string(blockcode::BatchPathName(path)) + " path");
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
    const std::vector<BatchPath> paths = blockcode::RunnableBatchPaths();
    const Decoders decoders{run->matrix, run->rom, underTest, paths};

    allblocks::Differences differences;
    const double seconds = allblocks::CheckChunks(
        *run, [&] { return std::make_unique<ChunkChecker>(decoders, differences); });

    std::string pathNames;
    for (const BatchPath path : paths) {
        if (!pathNames.empty()) pathNames += ", ";
        pathNames += blockcode::BatchPathName(path);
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
