// Received blocks the tests decode: random code blocks, and every error pattern of weight 0..3
// laid over some of them.
#pragma once

#include <random>
#include <vector>

#include "blockcode/bit_strings.h"
#include "blockcode/encoder.h"

namespace testblocks {

using blockcode::CodeWord;

inline CodeWord RandomCodeWord(std::mt19937& random) {
    blockcode::CodeBits bits = blockcode::UnpackBits(random());
    blockcode::EncodeBCH(bits);
    return blockcode::PackBits(bits);
}

// Every error pattern of weight 0..3 on each of `codeWords` random code blocks, 5489 blocks
// each, appended to words.
inline void AppendErrorPatternsOnCodeWords(int codeWords, std::mt19937& random,
                                           std::vector<CodeWord>& words) {
    for (int n = 0; n < codeWords; ++n) {
        const CodeWord code = RandomCodeWord(random);
        words.push_back(code);
        for (int i = 0; i < 32; ++i) {
            words.push_back(code ^ CodeWord{1} << i);
            for (int j = i + 1; j < 32; ++j) {
                words.push_back(code ^ CodeWord{1} << i ^ CodeWord{1} << j);
                for (int k = j + 1; k < 32; ++k)
                    words.push_back(code ^ CodeWord{1} << i ^ CodeWord{1} << j ^ CodeWord{1} << k);
            }
        }
    }
}

}  // namespace testblocks
