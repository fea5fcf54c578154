#include "channel_axis.h"

#include <string>

#include "command.h"
#include "numbers.h"

namespace bchtool {

std::vector<double> ReadAxisValues(const char* option, std::vector<std::string> texts,
                                   std::string& positional) {
    if (texts.size() > 1 && positional.empty() && !ReadReal(texts.back()).problem.empty()) {
        positional = texts.back();
        texts.pop_back();
    }
    std::vector<double> values;
    for (const std::string& text : texts) {
        const RealReading reading = ReadReal(text);
        if (!reading.problem.empty())
            throw UsageError(std::string(option) + ": " + reading.problem);
        values.push_back(reading.value);
    }
    return values;
}

}  // namespace bchtool
