// A small streaming JSON writer for the --json reports: objects, arrays, strings, integers and
// booleans, two-space indentation, arrays of small integers on one line.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace bchtool {

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}
    ~JsonWriter() { out_ << '\n'; }

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }

    // Names the next value inside an object.
    void Key(std::string_view key) {
        Separate();
        WriteString(key);
        out_ << ": ";
        afterKey_ = true;
    }

    void String(std::string_view value) {
        Value([&] { WriteString(value); });
    }
    void Number(std::uint64_t value) {
        Value([&] { out_ << value; });
    }
    void Bool(bool value) {
        Value([&] { out_ << (value ? "true" : "false"); });
    }
    void Numbers(const std::vector<int>& values) {
        Value([&] {
            out_ << '[';
            for (std::size_t i = 0; i < values.size(); ++i) out_ << (i ? ", " : "") << values[i];
            out_ << ']';
        });
    }

private:
    template <typename Write>
    void Value(Write write) {
        Separate();
        write();
    }

    void Open(char bracket) {
        Separate();
        out_ << bracket;
        first_.push_back(true);
    }

    void Close(char bracket) {
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty) Newline();
        out_ << bracket;
    }

    // The comma and line break before a value, unless it follows its key.
    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) out_ << ',';
        first_.back() = false;
        Newline();
    }

    void Newline() { out_ << '\n' << std::string(2 * first_.size(), ' '); }

    void WriteString(std::string_view text) {
        out_ << '"';
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out_ << '\\' << c;
            } else if (byte < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                out_ << "\\u00" << kHex[byte >> 4] << kHex[byte & 15];
            } else {
                out_ << c;
            }
        }
        out_ << '"';
    }

    std::ostream& out_;
    std::vector<bool> first_;  // per open container: nothing written into it yet
    bool afterKey_ = false;
};

}  // namespace bchtool
