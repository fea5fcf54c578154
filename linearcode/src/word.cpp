// The binary text of a word, index 0 first.
#include "linearcode/word.h"

#include "linearcode/code_error.h"

namespace linearcode {

std::string TextOfWord(const Word& word, int length) {
    std::string text(static_cast<std::size_t>(length), '0');
    for (int i = 0; i < length; ++i) {
        if (word.test(i)) text[static_cast<std::size_t>(i)] = '1';
    }
    return text;
}

Word WordFromText(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(kMaxLength)) {
        throw CodeError("a block of " + std::to_string(text.size()) +
                        " binary digits is longer than " + std::to_string(kMaxLength));
    }
    Word word;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '1') {
            word.set(static_cast<int>(i));
        } else if (text[i] != '0') {
            throw CodeError("character " + std::to_string(i + 1) +
                            " of a block is not a binary digit");
        }
    }
    return word;
}

}  // namespace linearcode
