// A C function as the decoder under test (cdecoder/c_decoder_sweep.h): the shared library, the
// function's name, how it numbers a block's bits, the time one call may take and the memory its
// process may grow by, and for a code's sample its size, seed and confidence. Its verdicts come
// from a sweep of every block (the bench's code, or with every block of a code), from a sample of
// a code's blocks by error weight, or from its table: called on one block of each syndrome of the
// matrix, then run beside that table on every block of the bench's code (or a code's sample). A
// function that meets its table everywhere is a function of its syndrome there, and the verdict
// is the table's.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/syndrome_decoders.h"
#include "cdecoder/c_decoder_sweep.h"
#include "judged/errors.h"
#include "linearcode/table_decoder.h"
#include "linearcode/word.h"

namespace judged {

// A C function judged into its table.
struct CTableJudgement {
    std::size_t tableBlocks = 0;           // calls that read the table, one per syndrome
    std::uint64_t checkedBlocks = 0;       // calls of the check beside the table
    std::uint64_t samplesPerWeight = 0;    // a code's check: blocks of each weight; 0: every block
    bool equal = true;                     // the function met its table on every block checked
    analysis::SyndromeDecoder benchTable;  // the bench's code: the table read
    std::optional<linearcode::TableDecoder> codeTable;  // another code's
    // !equal: a block where the function left its table, what each gives there, and the block
    // its syndrome's entry was read with.
    linearcode::Word block, functionBlock, tableBlock, readWith;
    int functionResult = 0, tableResult = 0;  // as the function returns them: a count, or -1
    std::uint64_t outputBytes = 0;            // what the function wrote on its standard output
};

class CDecoderOption {
public:
    // The function `symbol` of the shared library `file`.
    void NameFunction(std::string file, std::string symbol) {
        libraryFile_ = std::move(file);
        symbol_ = std::move(symbol);
        named_ = true;
    }

    bool given() const { return named_; }
    const std::string& libraryFile() const { return libraryFile_; }
    const std::string& symbol() const { return symbol_; }
    // The library's file, for the command's inputs.
    std::vector<std::string> Inputs() const;

    // The library as dlopen is to open it: a name without a slash is the file, not a search.
    std::string Path() const;
    // The library, the function and its bit order.
    cdecoder::CDecoderSource Source() const;
    // "the C function NAME in LIB", as the reports name the decoder under test.
    std::string Origin() const;
    // The decoder as a partial result names it: the library's digest, the function, the order.
    std::string Identity() const;
    // The time one call may take, and the memory the function's process may grow by.
    std::chrono::milliseconds callLimit() const {
        return std::chrono::milliseconds(static_cast<long long>(callSeconds_ * 1000));
    }
    std::uint64_t callMemory() const { return callMemory_; }

    // Refuses (UsageError) a run of every block of a code of more than 40 positions.
    static void RefuseEveryBlockOf(int length);
    // The most checks of a code whose table a function is judged by: a table of 2^16 entries.
    static constexpr int kMaxTableChecks = 16;

protected:
    // What the command line binds.
    std::string libraryFile_;
    std::string symbol_;
    std::string orderName_ = "position";  // or "index"
    double callSeconds_ = 10;
    std::uint64_t callMemory_ = cdecoder::DefaultMemoryLimit();
    std::uint64_t samples_ = 100000;
    std::uint64_t seed_ = 1;
    double confidence_ = 0.95;
    bool named_ = false;
};

}  // namespace judged
