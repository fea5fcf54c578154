// A C function as the decoder under test: what names it and how it is called.
#include "judged/c_decoder_option.h"

#include "shards/sha256.h"

namespace judged {

std::vector<std::string> CDecoderOption::Inputs() const {
    if (!given()) return {};
    return {libraryFile_};
}

std::string CDecoderOption::Path() const {
    // dlopen searches its library path for a name without a slash; the user means the file.
    return libraryFile_.find('/') == std::string::npos ? "./" + libraryFile_ : libraryFile_;
}

cdecoder::CDecoderSource CDecoderOption::Source() const {
    return {
        Path(), symbol_,
        orderName_ == "index" ? cdecoder::CBlockOrder::kIndex : cdecoder::CBlockOrder::kPosition};
}

std::string CDecoderOption::Identity() const {
    return "sha256:" + shards::Sha256OfFile(libraryFile_) + " " + symbol_ +
           (orderName_ == "index" ? " --c-order index" : "");
}

std::string CDecoderOption::Origin() const {
    return "the C function " + symbol_ + " in " + libraryFile_ +
           (orderName_ == "index" ? " (--c-order index)" : "");
}

void CDecoderOption::RefuseEveryBlockOf(int length) {
    if (length <= cdecoder::kMaxEveryBlockLength) return;
    throw UsageError("--every-block runs the code's 2^" + std::to_string(length) +
                     " blocks: a code of " + std::to_string(length) +
                     " positions has too many to run one by one (at most " +
                     std::to_string(cdecoder::kMaxEveryBlockLength) +
                     " positions, 2^40 blocks); without --every-block the C function is run on a "
                     "sample of them");
}

}  // namespace judged
