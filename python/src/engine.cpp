// bchbench._engine: the engine's codes, decoders and verdicts for Python (pybind11).
//
// Codes are read as bchtool reads --code, through the one judged::CodeOption, so that a matrix
// file is taken or refused by the same rules in the same words. Decoders decode numpy arrays of
// blocks with the input's buffer used as it is when it is C-contiguous and of the block's type, and
// with the GIL released while they run:
//   - the bench's code (bch-32-21, or any code with its matrix): the tables of the bench's
//     decoders (its reference, or the ROM and the matrix of the decoder under test) compiled into
//     a linearcode::BatchTableDecoder, the one batch decoder (its narrow kernels);
//   - another code of up to 32 positions, 11 checks and 2 corrected errors: its table compiled
//     into the same engine;
//   - any other code of up to 128 positions: the batch decoder's generic kernels, uint64 blocks
//     up to 64 positions, two uint64 lanes per block (shape (N, 2), lane 0 first) up to 128;
//   - a longer code: the table decoder block by block, ceil(n / 64) lanes per block (shape
//     (N, 3) up to 192 positions, (N, 4) up to 256, ...).
// A block is the integer its text reads: position p is bit p - 1 (bit (p - 1) % 64 of lane
// (p - 1) / 64 beyond 64 positions), the reverse of the core's Word (linearcode/word.h), where
// index i is position n - i.
// Every table is built in that order (the matrix's columns reversed, each syndrome's toggle
// turned round), so that the batch and table decoders decode the caller's integers with no step
// per block; only the bench's own one-block decoders turn a block into a CodeWord and back. A
// report is the number of positions toggled, 0..t, and t + 1 for a block the decoder flags: the
// bench's 0..3.
//
// Codes encode and give syndromes in the caller's numbering too, compare by their row space (the
// reduced row echelon form of the matrix) and pickle by their spec or their matrix; decoders
// under test pickle as their ROM and the matrix that addresses it. A decoder written in Python is
// judged by its table (TableJudge) and counted by the engine's exact analyses.
//
// The verdicts call the engine and the reports of bch::verdicts, which bchtool prints, with the
// options checked as bchtool checks them, and turn each report's tree into Python objects
// (PythonOf), every count an exact int; a failure comes back as the exception bchtool's message
// would be, in the API's words (PythonWords): FileError (an OSError) naming the file for a file,
// ValueError for the rest.
#include <fcntl.h>
#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/code_agreement.h"
#include "analysis/code_survey.h"
#include "analysis/outcomes.h"
#include "analysis/workers.h"
#include "blockcode/batch_decode.h"
#include "blockcode/bit_strings.h"
#include "blockcode/reference_decoder.h"
#include "files/io_error.h"
#include "hardware/rom_formats.h"
#include "judged/code_option.h"
#include "judged/decoder_option.h"
#include "linearcode/code_error.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/gf2.h"
#include "linearcode/instruction_sets.h"
#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"
#include "linearcode/weight_distribution.h"
#include "linearcode/word_stream.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/parity_matrix.h"
#include "verdicts/code_comparison.h"
#include "verdicts/compare.h"
#include "verdicts/curve.h"
#include "verdicts/json.h"
#include "verdicts/simulate.h"
#include "verdicts/survey.h"

namespace py = pybind11;

namespace {

// ---- errors ----

// The function that makes a FileError, the OSError of a file the engine cannot read, made at
// import (FileErrorClass).
PyObject* fileErrorOf = nullptr;

// An OSError whose text is the message alone, as bchtool prints it: OSError's own text would
// wrap it as "[Errno 2] ...: 'NAME'". A file the system refuses is raised as a FileError that is
// also the OSError subclass open() raises for its errno (FileNotFoundError, PermissionError,
// ...), one class per subclass made when first needed, with errno, strerror and filename set.
py::object FileErrorClass(py::module_& m) {
    py::dict scope;
    scope["OSError"] = py::handle(PyExc_OSError);
    scope["MODULE"] = m.attr("__name__");
    py::exec(R"(
import os


class FileError(OSError):
    """A file that cannot be read or is malformed: bchtool's message, the file in filename.

    A file the system refuses (a missing file, one that may not be read) is also an instance of
    the OSError subclass open() raises, FileNotFoundError, PermissionError, ..., with its errno.
    """

    def __str__(self):
        message = getattr(self, "_message", None)
        if message is not None:
            return message
        return str(self.args[0]) if self.args else ""


FileError.__module__ = MODULE
_kinds = {}


def file_error(message, filename=None, code=None):
    if code is None:
        error = FileError(message)
    else:
        kind = type(OSError(code, ""))
        if kind is OSError:
            cls = FileError
        else:
            cls = _kinds.get(kind)
            if cls is None:
                cls = _kinds[kind] = type(kind.__name__, (FileError, kind), {
                    "__module__": MODULE,
                    "__doc__": "A FileError that is also the " + kind.__name__ + " open() raises.",
                })
        error = cls(code, os.strerror(code))
    error._message = message
    if filename is not None:
        error.filename = filename
    return error
)",
             scope);
    m.attr("_file_error") = scope["file_error"];
    fileErrorOf =
        py::object(scope["file_error"]).release().ptr();  // kept for the interpreter's life
    return scope["FileError"];
}

// The errno whose text ends a message of the engine's (": No such file or directory"), if one
// does: the engine words a system's refusal so.
std::optional<int> ErrnoOfMessage(const std::string& message) {
    std::optional<int> found;
    std::size_t longest = 0;
    for (int code = 1; code < 256; ++code) {
        const std::string text = std::string(": ") + std::strerror(code);
        if (text.size() > longest && message.size() >= text.size() &&
            message.compare(message.size() - text.size(), text.size(), text) == 0) {
            found = code;
            longest = text.size();
        }
    }
    return found;
}

[[noreturn]] void RaiseFileError(const std::string& message, const std::optional<std::string>& file,
                                 std::optional<int> code) {
    const py::object error = py::reinterpret_borrow<py::object>(fileErrorOf)(
        message, file ? py::object(py::str(*file)) : py::none(),
        code ? py::object(py::int_(*code)) : py::none());
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

std::string PythonWords(const std::string& message);

// A file's failure as FileError, its filename the file IoError names ("File "NAME": ...").
[[noreturn]] void RaiseOsError(const files::IoError& error) {
    const std::string what = error.what();
    const std::string prefix = "File \"";
    const std::size_t end = what.find("\": ");
    std::optional<std::string> file;
    std::string message = PythonWords(what);
    if (what.rfind(prefix, 0) == 0 && end != std::string::npos) {
        // The file's name as given, whatever it holds; the reason in the API's words.
        file = what.substr(prefix.size(), end - prefix.size());
        message = what.substr(0, end + 3) + PythonWords(what.substr(end + 3));
    }
    std::optional<int> code = ErrnoOfMessage(message);
    if (!code && file) {
        // A message that does not give the system's reason ("cannot open the ROM image for
        // reading"): the reason open() gives for the file now, if it refuses it.
        const int fd = ::open(file->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            code = errno;
        } else {
            ::close(fd);
        }
    }
    RaiseFileError(message, file, code);
}

// bchtool's message in the words of the Python API: an option "--per-decade N" is the keyword
// "per_decade=N", "--frames" the keyword "frames".
std::string PythonWords(const std::string& message) {
    std::string words;
    std::size_t i = 0;
    const auto lower = [&](std::size_t at) {
        return at < message.size() && ((message[at] >= 'a' && message[at] <= 'z') ||
                                       (message[at] >= '0' && message[at] <= '9'));
    };
    while (i < message.size()) {
        const bool option = message.compare(i, 2, "--") == 0 && lower(i + 2) &&
                            (i == 0 || message[i - 1] == ' ' || message[i - 1] == '(');
        if (!option) {
            words += message[i++];
            continue;
        }
        i += 2;
        while (lower(i) || (i + 1 < message.size() && message[i] == '-' && lower(i + 1))) {
            words += message[i] == '-' ? '_' : message[i];
            ++i;
        }
        // A value's placeholder in capitals ("BYTES", "N") follows as the keyword's value.
        std::size_t j = i + 1;
        while (j < message.size() && message[j] >= 'A' && message[j] <= 'Z') ++j;
        const bool placeholder = i < message.size() && message[i] == ' ' && j > i + 1 &&
                                 (j == message.size() || !std::isalpha(message[j]));
        if (placeholder) {
            words += '=';
            words.append(message, i + 1, j - i - 1);
            i = j;
        }
    }
    return words;
}

// ---- codes ----

// The descriptor a matrix named "-" is read from.
constexpr int kStandardInput = 0;

// The code `spec` names, as bchtool reads --code; `matrixFile` may not be standard input as well.
judged::CodeOption ReadCodeOption(const std::string& spec, const std::string& matrixFile) {
    judged::CodeOption option(spec);
    option.Read(kStandardInput, matrixFile);
    return option;
}

// The origin of the decoder under test that bchtool's --rom, --rom-b, --layout and --rom-format
// name, each given as "--NAME=VALUE", checked as a verdict command checks them.
judged::DecoderOption ReadDecoderOption(const std::vector<std::string>& args) {
    judged::DecoderOption option;
    std::vector<std::string> named;
    for (const std::string& arg : args) {
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
        if (name == "--rom") {
            option.NameRom(value);
        } else if (name == "--rom-b") {
            option.NameRomB(value);
        } else if (name == "--layout") {
            option.NameLayout(value);
        } else if (name == "--rom-format") {
            option.NameFormat(value);
        } else {
            throw std::invalid_argument("no option of a ROM image is " + name);
        }
        named.push_back(name);
    }
    for (const char* needsRom : {"--rom-b", "--layout", "--rom-format"}) {
        if (!option.given() && std::find(named.begin(), named.end(), needsRom) != named.end())
            throw std::invalid_argument(std::string(needsRom) + " requires --rom");
    }
    option.Prepare();
    return option;
}

// Refuses a file that cannot be opened for reading as open() would, with the engine's words
// ("File "m.txt": cannot open for reading: No such file or directory"). Opened without waiting,
// so that a FIFO is not waited on here.
void RequireReadable(const std::string& path, const std::string& what) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        RaiseFileError("File \"" + path + "\": cannot open " + what + (what.empty() ? "" : " ") +
                           "for reading: " + std::strerror(code),
                       path, code);
    }
    ::close(fd);
}

// A file's name given as a str, bytes or os.PathLike, as open() takes it.
std::string PathText(const py::object& path) {
    const py::module_ os = py::module_::import("os");
    return os.attr("fsdecode")(os.attr("fspath")(path)).cast<std::string>();
}

class Code {
public:
    Code(std::string spec, linearcode::LinearCode code)
        : spec_(std::move(spec)),
          code_(std::make_shared<const linearcode::LinearCode>(std::move(code))) {}

    static Code Named(const std::string& spec) {
        try {
            const judged::CodeOption option = ReadCodeOption(spec, "");
            return Code(spec, option.code());
        } catch (const judged::UsageError& e) {
            // "--code SPEC: why" names the code by its keyword and the text given.
            const std::string message = e.what();
            const std::string given = "--code " + spec + ": ";
            if (message.rfind(given, 0) == 0) {
                throw std::invalid_argument("code \"" + spec +
                                            "\": " + message.substr(given.size()));
            }
            throw;
        }
    }
    static Code Preset(const std::string& name) { return Code(name, linearcode::MakePreset(name)); }
    static Code FromPolynomial(std::uint32_t generator, int length, bool extend) {
        linearcode::LinearCode code = linearcode::MakeCyclicCode(generator, length, extend);
        std::string spec = code.name();
        return Code(std::move(spec), std::move(code));
    }
    static Code FromMatrixFile(const std::string& path) {
        if (path == "-") throw std::invalid_argument("a code's matrix file is named, not \"-\"");
        // A name that is no file is refused as the file it was meant to be, not as a code name,
        // with the error open() would give.
        RequireReadable(path, "");
        return Named(path);
    }

    const std::string& spec() const { return spec_; }
    const linearcode::LinearCode& code() const { return *code_; }
    std::shared_ptr<const linearcode::LinearCode> shared() const { return code_; }

    int correctable() const {
        if (!correctable_) correctable_ = linearcode::CorrectableErrors(*code_);
        return *correctable_;
    }
    int minimumDistance() const {
        if (!distance_) {
            py::gil_scoped_release release;
            distance_ = linearcode::MinimumDistance(*code_);
        }
        return *distance_;
    }

    // A code of the caller's parity-check array, position p in column p - 1: no text of
    // bchtool's --code names it, so its spec is empty.
    static Code FromParityCheck(const py::array_t<std::uint8_t, py::array::c_style>& rows) {
        if (rows.ndim() != 2)
            throw std::invalid_argument("a parity-check array has shape (r, n), not " +
                                        std::to_string(rows.ndim()) + " dimensions");
        const int r = static_cast<int>(rows.shape(0)), n = static_cast<int>(rows.shape(1));
        if (r < 1 || r > linearcode::kMaxChecks || n < 1 || n > linearcode::kMaxLength) {
            throw std::invalid_argument("a parity-check array has 1 to " +
                                        std::to_string(linearcode::kMaxChecks) + " rows and 1 to " +
                                        std::to_string(linearcode::kMaxLength) + " columns, not (" +
                                        std::to_string(r) + ", " + std::to_string(n) + ")");
        }
        const auto view = rows.unchecked<2>();
        std::vector<linearcode::Word> words(static_cast<std::size_t>(r));
        for (int row = 0; row < r; ++row) {
            for (int column = 0; column < n; ++column) {
                const std::uint8_t bit = view(row, column);
                if (bit > 1)
                    throw std::invalid_argument("a parity-check array holds only 0 and 1, not " +
                                                std::to_string(bit));
                if (bit)
                    words[static_cast<std::size_t>(row)].flip(
                        linearcode::IndexOfPosition(n, column + 1));
            }
        }
        linearcode::CodeDescription description;
        description.name = "of a parity-check array";
        return Code("", linearcode::LinearCode(linearcode::MatrixFromRows(n, words), description));
    }

    // A code pickled by its matrix: its rows as the core holds them, its name and data indices.
    static Code FromState(const std::string& spec, const std::string& name, int n,
                          const std::vector<std::vector<std::uint64_t>>& rows,
                          const std::vector<int>& dataIndices) {
        std::vector<linearcode::Word> words;
        words.reserve(rows.size());
        for (const std::vector<std::uint64_t>& lanes : rows) {
            if (lanes.size() > static_cast<std::size_t>(linearcode::Word::kLanes))
                throw std::invalid_argument("not a code's state");
            linearcode::Word word;
            for (std::size_t j = 0; j < lanes.size(); ++j)
                word.setLane(static_cast<int>(j), lanes[j]);
            words.push_back(word);
        }
        linearcode::CodeDescription description;
        description.name = name;
        description.dataIndices = dataIndices;
        return Code(spec,
                    linearcode::LinearCode(linearcode::MatrixFromRows(n, words), description));
    }

    // Whether a text of bchtool's --code defines the code by itself (a preset, a polynomial),
    // not through a file that may change.
    bool specDefines() const {
        if (spec_.rfind("poly:", 0) == 0) return true;
        const std::vector<std::string> presets = linearcode::PresetNames();
        return std::find(presets.begin(), presets.end(), spec_) != presets.end();
    }

    // The row space of the matrix in a form every matrix of the same code shares: the reduced
    // row echelon form, pivots sought from index 0 up. Two codes are the same set of blocks on
    // the same positions exactly when their lengths and these rows are equal.
    const std::vector<linearcode::Word>& canonicalRows() const {
        if (!canonical_) {
            std::vector<int> order(static_cast<std::size_t>(code_->length()));
            std::iota(order.begin(), order.end(), 0);
            canonical_ = linearcode::ReduceRows(code_->parityRows(), order).rows;
        }
        return *canonical_;
    }
    bool operator==(const Code& other) const {
        return code_->length() == other.code_->length() && canonicalRows() == other.canonicalRows();
    }

    // Whether the matrix is the bench's own, for which the bench's batch decoders run.
    bool isBenchCode() const {
        return code_->length() == blockcode::kPositions &&
               code_->checkCount() == blockcode::kCheckRows &&
               code_->matrix() == linearcode::MakePreset("bch-32-21").matrix();
    }

private:
    std::string spec_;
    std::shared_ptr<const linearcode::LinearCode> code_;
    mutable std::optional<int> correctable_;
    mutable std::optional<int> distance_;
    mutable std::optional<std::vector<linearcode::Word>> canonical_;
};

py::int_ ExactInt(const std::string& decimal) {
    return py::reinterpret_steal<py::int_>(PyLong_FromString(decimal.c_str(), nullptr, 10));
}

py::list WeightDistributionOf(const Code& code) {
    std::vector<linearcode::ExactCount> counts;
    {
        py::gil_scoped_release release;
        counts = linearcode::WeightDistribution(code.code());
    }
    py::list out;
    for (const linearcode::ExactCount& count : counts) out.append(ExactInt(count.decimal()));
    return out;
}

py::array_t<std::uint8_t> ParityCheckOf(const Code& code) {
    const linearcode::LinearCode& c = code.code();
    const int r = c.checkCount(), n = c.length();
    py::array_t<std::uint8_t> rows({r, n});
    auto view = rows.mutable_unchecked<2>();
    for (int row = 1; row <= r; ++row) {
        const linearcode::Word bits = c.matrix().row(row);
        for (int position = 1; position <= n; ++position) {
            view(row - 1, position - 1) =
                bits.test(linearcode::IndexOfPosition(n, position)) ? 1 : 0;
        }
    }
    return rows;
}

// The generator matrix, uint8 of shape (k, n) in the parity check's columns: row i is the block
// of the data word whose text has its 1 at character i (data bit i of the core), so that the
// data word's text times the matrix is its block, read position 1 first.
py::array_t<std::uint8_t> GeneratorOf(const Code& code) {
    const linearcode::LinearCode& c = code.code();
    const int k = c.dimension(), n = c.length();
    py::array_t<std::uint8_t> rows({k, n});
    auto view = rows.mutable_unchecked<2>();
    for (int row = 0; row < k; ++row) {
        const linearcode::Word& block = c.generator()[static_cast<std::size_t>(row)];
        for (int position = 1; position <= n; ++position) {
            view(row, position - 1) = block.test(linearcode::IndexOfPosition(n, position)) ? 1 : 0;
        }
    }
    return rows;
}

// The positions of the data bits in the order of a data word's text: the most significant bit
// first, as bchtool check --code lists them.
py::tuple DataPositionsOf(const Code& code) {
    const linearcode::LinearCode& c = code.code();
    py::tuple positions(c.dataIndices().size());
    for (std::size_t j = 0; j < c.dataIndices().size(); ++j)
        positions[j] = linearcode::PositionOfIndex(c.length(), c.dataIndices()[j]);
    return positions;
}

// The block of a data word, both as the caller holds them: the data word's bit k - 1 - j is
// data bit j of the core (its text's character j), the block's bit p - 1 position p.
linearcode::Word EncodeGiven(const linearcode::LinearCode& code, const linearcode::Word& data) {
    const linearcode::Word block = code.Encode(linearcode::ReverseLowBits(data, code.dimension()));
    return linearcode::ReverseLowBits(block, code.length());
}

// The syndrome of a block as the caller holds it: row 1 its most significant bit.
std::uint32_t SyndromeGiven(const linearcode::LinearCode& code, const linearcode::Word& block) {
    return code.syndromeOf(linearcode::ReverseLowBits(block, code.length()));
}

using Lanes = py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>;

// The uint64 lanes of a row of words of `width` bits as the engine's calls pass them: two up to
// 128 bits (the narrower words of the arrays of one dimension padded to two), one for each 64
// bits beyond.
int LanesOf(int width) { return std::max(2, (width + 63) / 64); }

// Words held as rows of LanesOf(width) uint64 lanes, lane 0 (bits 0..63) first, checked to have
// no 1 at bit `width` or above.
std::vector<linearcode::Word> WordsOfLanes(const Lanes& lanes, int width, const char* what) {
    const int per = LanesOf(width);
    if (lanes.ndim() != 2 || lanes.shape(1) != per) {
        throw std::invalid_argument(std::string(what) + " are held as rows of " +
                                    std::to_string(per) + " lanes");
    }
    const std::size_t count = static_cast<std::size_t>(lanes.shape(0));
    const std::uint64_t* in = lanes.data();
    const linearcode::Word beyond = ~linearcode::Word::FirstBits(width);
    std::vector<linearcode::Word> words(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (int j = 0; j < per; ++j)
            words[i].setLane(j, in[per * i + static_cast<std::size_t>(j)]);
        if ((words[i] & beyond).any()) {
            throw std::invalid_argument(std::string(what) + " " + std::to_string(i) +
                                        " has a 1 at bit " + std::to_string(width) +
                                        " or above, beyond its " + std::to_string(width) + " bits");
        }
    }
    return words;
}

py::array_t<std::uint64_t> EncodeLanes(const Code& code, const Lanes& data) {
    const linearcode::LinearCode& c = code.code();
    const std::vector<linearcode::Word> words = WordsOfLanes(data, c.dimension(), "data word");
    const int per = LanesOf(c.length());
    py::array_t<std::uint64_t> blocks({static_cast<py::ssize_t>(words.size()), py::ssize_t{per}});
    std::uint64_t* out = blocks.mutable_data();
    {
        py::gil_scoped_release release;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const linearcode::Word block = EncodeGiven(c, words[i]);
            for (int j = 0; j < per; ++j)
                out[per * i + static_cast<std::size_t>(j)] = block.lane(j);
        }
    }
    return blocks;
}

py::array_t<std::uint32_t> SyndromeLanes(const Code& code, const Lanes& blocks) {
    const linearcode::LinearCode& c = code.code();
    const std::vector<linearcode::Word> words = WordsOfLanes(blocks, c.length(), "block");
    py::array_t<std::uint32_t> syndromes(static_cast<py::ssize_t>(words.size()));
    std::uint32_t* out = syndromes.mutable_data();
    {
        py::gil_scoped_release release;
        for (std::size_t i = 0; i < words.size(); ++i) out[i] = SyndromeGiven(c, words[i]);
    }
    return syndromes;
}

// A code's pickled state: its spec where that defines it, else its matrix's rows as well.
py::tuple CodeState(const Code& code) {
    if (code.specDefines()) return py::make_tuple(py::str("spec"), code.spec());
    py::list rows, data;
    const int per = LanesOf(code.code().length());
    for (const linearcode::Word& row : code.code().parityRows()) {
        py::list lanes;
        for (int j = 0; j < per; ++j) lanes.append(row.lane(j));
        rows.append(py::tuple(lanes));
    }
    for (const int index : code.code().dataIndices()) data.append(index);
    return py::make_tuple(py::str("matrix"), code.spec(), code.code().name(), code.code().length(),
                          rows, data);
}

Code CodeOfState(const py::tuple& state) {
    const std::string kind = state[0].cast<std::string>();
    if (kind == "spec" && state.size() == 2) return Code::Named(state[1].cast<std::string>());
    if (kind != "matrix" || state.size() != 6) throw std::invalid_argument("not a code's state");
    return Code::FromState(state[1].cast<std::string>(), state[2].cast<std::string>(),
                           state[3].cast<int>(),
                           state[4].cast<std::vector<std::vector<std::uint64_t>>>(),
                           state[5].cast<std::vector<int>>());
}

std::size_t HashOf(const Code& code) {
    py::list key;
    key.append(code.code().length());
    const int per = LanesOf(code.code().length());
    for (const linearcode::Word& row : code.canonicalRows()) {
        for (int j = 0; j < per; ++j) key.append(row.lane(j));
    }
    return py::hash(py::tuple(key));
}

// ---- decoders ----

// A table decoder whose syndromes fit the batch decoders' 2048 and whose outcomes their two
// toggled bits and 2-bit result, on 32-bit blocks.
bool FitsBatchDecoder(const linearcode::TableDecoder& table, int correctable) {
    return table.length() <= blockcode::kPositions && table.checkCount() <= blockcode::kCheckRows &&
           correctable <= 2;
}

// A block as the caller holds it (position p in bit p - 1) as the core's Word, and back: the low
// n bits reversed either way.
linearcode::Word CoreWordOf(const linearcode::Word& given, int n) {
    return linearcode::ReverseLowBits(given, n);
}
linearcode::Word GivenWordOf(const linearcode::Word& core, int n) {
    return linearcode::ReverseLowBits(core, n);
}

// The matrix of the caller's numbering: bit j of a block is position j + 1, the core's index
// n - 1 - j, so its column is that index's.
linearcode::ParityCheckMatrix GivenOrderMatrix(const linearcode::ParityCheckMatrix& core) {
    const int n = core.length();
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) columns[static_cast<std::size_t>(j)] = core.column(n - 1 - j);
    return {core.checks(), std::move(columns)};
}

// A table decoder of the core's numbering in the caller's: the same syndromes (a block's syndrome
// under the matrix of GivenOrderMatrix is that of its Word under the core's), each toggle turned
// round. Every decoder below decodes the caller's blocks as they are, with no step per block.
linearcode::TableDecoder GivenOrderTable(const linearcode::TableDecoder& core) {
    const int n = core.length();
    std::vector<linearcode::Word> toggles;
    for (const linearcode::Word& mask : core.distinctToggleMasks())
        toggles.push_back(GivenWordOf(mask, n));
    return linearcode::TableDecoder::FromFunction(
        GivenOrderMatrix(core.matrix()), [&](std::uint32_t s) {
            return linearcode::TableEntry{toggles[core.toggleIndex(s)], core.report(s)};
        });
}

class Decoder {
public:
    enum class Kind { kReference, kUnderTest };

    static Decoder Reference(const Code& code) {
        // The bounded-distance decoder of the columns in the caller's order is the core's turned
        // round: each syndrome's least pattern is the same pattern, renumbered.
        Decoder decoder(code, Kind::kReference,
                        linearcode::BuildBoundedDistanceDecoder(
                            GivenOrderMatrix(code.code().matrix()), code.correctable()));
        decoder.Compile();
        return decoder;
    }

    // The ROM of the origin `image` names (bchtool's --rom options; none: the ROM built from
    // the matrix), addressed by the syndrome of the matrix file.
    // `spec` names the code to bchtool's reader where the code's own spec is empty (a code of
    // an array, written to a file for the read).
    static Decoder UnderTest(const Code& code, const std::string& matrixFile,
                             const std::vector<std::string>& image, const std::string& spec) {
        const judged::DecoderOption origin = ReadDecoderOption(image);
        const judged::CodeOption option =
            ReadCodeOption(code.spec().empty() ? spec : code.spec(), matrixFile);
        const judged::CodeUnderTest tested = option.LoadMatrix(kStandardInput, matrixFile);
        const linearcode::DecoderRom rom = origin.CodeRom(tested, option.romTables());
        return FromRom(code, tested.matrix, rom, origin.given(), matrixFile,
                       std::string(judged::NameOf(origin.origin())),
                       origin.Description(matrixFile));
    }

    // The decoder under test of a ROM addressed by the syndrome of `matrix`: a ROM image's
    // (`given`) or the one built from the matrix. A decoder is pickled as this, its table.
    static Decoder FromRom(const Code& code, const linearcode::ParityCheckMatrix& matrix,
                           const linearcode::DecoderRom& rom, bool given,
                           const std::string& matrixFile, const std::string& origin,
                           const std::string& description) {
        Decoder decoder(code, Kind::kUnderTest,
                        GivenOrderTable(linearcode::DecoderOfRom(matrix, rom)));
        decoder.matrixFile_ = matrixFile;
        decoder.origin_ = origin;
        decoder.description_ = description;
        decoder.testedMatrix_ = matrix;
        decoder.rom_ = rom;
        decoder.romGiven_ = given;
        if (decoder.bench_) {
            decoder.benchMatrix_ = matrixdecoder::ParityMatrix(matrix);
            if (given) {
                // The image's entries as they were stored, as the bench's own pair takes them.
                decoder.benchRom_ = matrixdecoder::BenchRomOf(rom);
            } else {
                matrixdecoder::BuildDecoderRom(decoder.benchMatrix_, decoder.benchRom_);
            }
        }
        // The bench's batch decoder under test is the same table, DecoderOfRom of the matrix's
        // columns and the ROM's entries (matrixdecoder/batch_decode.h).
        decoder.Compile();
        return decoder;
    }

    // What a pickle holds: the code, and for a decoder under test its ROM, the matrix that
    // addresses it and the names it carries.
    py::tuple State() const {
        if (kind_ == Kind::kReference) return py::make_tuple(py::str("reference"), code_);
        py::list tables;
        for (const std::vector<std::uint8_t>& table : rom_.tables)
            tables.append(py::bytes(reinterpret_cast<const char*>(table.data()), table.size()));
        return py::make_tuple(py::str("under test"), code_, testedMatrix_.checks(),
                              testedMatrix_.columns(), rom_.length, rom_.fieldBits, tables,
                              romGiven_, matrixFile_, origin_, description_);
    }
    static Decoder OfState(const py::tuple& state) {
        const std::string kind = state[0].cast<std::string>();
        if (kind == "reference" && state.size() == 2) return Reference(state[1].cast<Code>());
        if (kind != "under test" || state.size() != 11)
            throw std::invalid_argument("not a decoder's state");
        const linearcode::ParityCheckMatrix matrix(state[2].cast<int>(),
                                                   state[3].cast<std::vector<std::uint32_t>>());
        linearcode::DecoderRom rom;
        rom.length = state[4].cast<int>();
        rom.fieldBits = state[5].cast<int>();
        for (const py::handle table : state[6].cast<py::list>()) {
            const std::string bytes = table.cast<std::string>();
            rom.tables.emplace_back(bytes.begin(), bytes.end());
        }
        return FromRom(state[1].cast<Code>(), matrix, rom, state[7].cast<bool>(),
                       state[8].cast<std::string>(), state[9].cast<std::string>(),
                       state[10].cast<std::string>());
    }

    Kind kind() const { return kind_; }
    const Code& code() const { return code_; }
    const std::string& matrixFile() const { return matrixFile_; }
    const std::string& origin() const { return origin_; }
    const std::string& description() const { return description_; }
    int flaggedReport() const { return code_.correctable() + 1; }
    bool batch() const { return batch_ != nullptr; }

    // The path the blocks take: "bench", "batch" or "table".
    std::string path() const {
        if (bench_) return "bench";
        return batch_ || wideBatch_ ? "batch" : "table";
    }

    // One block, as the caller holds it, through the one-block decoders: the bench's
    // ReferenceDecode and RomDecode, which take the bench's CodeWord, or the table decoder.
    std::pair<linearcode::Word, int> DecodeGiven(const linearcode::Word& given) const {
        if (bench_) {
            const auto [word, report] = DecodeBench(CoreWordOf(given, blockcode::kPositions));
            return {GivenWordOf(word, blockcode::kPositions), report};
        }
        const linearcode::Decoded out = table_.Decode(given);
        return {out.word, out.flagged() ? flaggedReport() : out.report};
    }

    // A CodeWord of the bench's code through its own one-block decoders.
    std::pair<linearcode::Word, int> DecodeBench(const linearcode::Word& block) const {
        blockcode::CodeWord word = block.toUint32();
        if (kind_ == Kind::kReference) {
            const int report = blockcode::ReferenceDecode(word);
            return {linearcode::Word::FromUint32(word), report};
        }
        blockcode::CodeBits bits = blockcode::UnpackBits(word);
        const matrixdecoder::RomDecodeResult result =
            matrixdecoder::RomDecode(benchMatrix_, benchRom_, bits);
        return {linearcode::Word::FromUint32(blockcode::PackBits(bits)),
                matrixdecoder::ReportOf(result)};
    }

    // 32-bit blocks through the batch decoder; corrected must not overlap received.
    void DecodeBatch(std::span<const std::uint32_t> received, std::span<std::uint32_t> corrected,
                     std::span<std::uint8_t> reports) const {
        batch_->Decode(received, corrected, reports);
    }

    // Blocks as the caller holds them, lane by lane, read as Word128 (codes of up to 128
    // positions) or Word: through the batch decoder of 16-byte blocks a chunk at a time, or the
    // table decoder where there is none.
    template <class Read, class Write>
    void DecodeTable(std::size_t count, Read read, Write write, std::uint8_t* reports) const {
        using Block = std::decay_t<std::invoke_result_t<Read, std::size_t>>;
        if constexpr (std::is_same_v<Block, linearcode::Word128>) {
            if (wideBatch_) {
                constexpr std::size_t kChunk = 1024;
                std::vector<Block> chunk(std::min(kChunk, count));
                for (std::size_t start = 0; start < count; start += kChunk) {
                    const std::size_t size = std::min(kChunk, count - start);
                    for (std::size_t i = 0; i < size; ++i) chunk[i] = read(start + i);
                    wideBatch_->Decode(std::span(chunk.data(), size),
                                       std::span(reports + start, size));
                    for (std::size_t i = 0; i < size; ++i) write(start + i, chunk[i]);
                }
                return;
            }
        }
        const std::uint8_t flagged = static_cast<std::uint8_t>(flaggedReport());
        for (std::size_t i = 0; i < count; ++i) {
            const auto out = table_.Decode(read(i));
            write(i, out.word);
            reports[i] = out.flagged() ? flagged : out.report;
        }
    }

private:
    Decoder(const Code& code, Kind kind, linearcode::TableDecoder table)
        : code_(code), kind_(kind), table_(std::move(table)), bench_(code.isBenchCode()) {}

    void Compile() {
        // The table is in the caller's numbering, so bit k of a block is position k of the
        // batch decoder's table.
        if (FitsBatchDecoder(table_, code_.correctable())) {
            batch_ = std::make_shared<const linearcode::BatchTableDecoder>(
                table_, static_cast<std::uint8_t>(flaggedReport()));
        } else if (table_.length() <= linearcode::Word128::kBits) {
            wideBatch_ = std::make_shared<const linearcode::BatchTableDecoder>(
                table_, static_cast<std::uint8_t>(flaggedReport()));
        }
    }

    Code code_;
    Kind kind_;
    linearcode::TableDecoder table_;
    bool bench_ = false;
    std::string matrixFile_;
    std::string origin_ = "reference";
    std::string description_ = "the reference decoder";
    std::shared_ptr<const linearcode::BatchTableDecoder> batch_;
    // Codes of up to 128 positions that the narrow kernels do not take: the generic kernels. A
    // longer code's blocks go through the table decoder, which is what the batch decoder's loop
    // over Words does for them.
    std::shared_ptr<const linearcode::BatchTableDecoder> wideBatch_;
    linearcode::ParityCheckMatrix testedMatrix_{1, {0}};
    linearcode::DecoderRom rom_;
    bool romGiven_ = false;
    matrixdecoder::ParityMatrix benchMatrix_;
    matrixdecoder::DecoderRom benchRom_;
};

using Blocks32 = py::array_t<std::uint32_t, py::array::c_style>;
using Blocks64 = py::array_t<std::uint64_t, py::array::c_style>;
using Reports = py::array_t<std::uint8_t, py::array::c_style>;

std::string BlockTypeText(int n) {
    if (n <= 32) return "uint32 (or uint64)";
    if (n <= 64) return "uint64";
    return "uint64 of shape (N, " + std::to_string(LanesOf(n)) +
           "), lane 0 (positions 1..64) first";
}

// Whether any 32-bit block has a 1 in `beyond`, compiled for the vector units beside the
// baseline so that the check keeps up with the batch decoders, the fastest that runs chosen once.
[[gnu::always_inline]] inline bool AnyBeyond32Body(const std::uint32_t* blocks, std::size_t count,
                                                   std::uint32_t beyond) {
    std::uint32_t any = 0;
    for (std::size_t i = 0; i < count; ++i) any |= blocks[i] & beyond;
    return any != 0;
}
#if defined(BCH_X86_PATHS)
BCH_TARGET_AVX512 bool AnyBeyond32Avx512(const std::uint32_t* blocks, std::size_t count,
                                         std::uint32_t beyond) {
    return AnyBeyond32Body(blocks, count, beyond);
}
BCH_TARGET_AVX2 bool AnyBeyond32Avx2(const std::uint32_t* blocks, std::size_t count,
                                     std::uint32_t beyond) {
    return AnyBeyond32Body(blocks, count, beyond);
}
#endif
bool AnyBeyond32Baseline(const std::uint32_t* blocks, std::size_t count, std::uint32_t beyond) {
    return AnyBeyond32Body(blocks, count, beyond);
}

bool AnyBeyond32(const std::uint32_t* blocks, std::size_t count, std::uint32_t beyond) {
    using linearcode::InstructionSet;
    using Path = decltype(&AnyBeyond32Baseline);
    // clang-format off
    static const Path path = linearcode::FirstRunnable<Path>({
#if defined(BCH_X86_PATHS)
        {InstructionSet::kAvx512, &AnyBeyond32Avx512},
        {InstructionSet::kAvx2, &AnyBeyond32Avx2},
#endif
        {InstructionSet::kBaseline, &AnyBeyond32Baseline},
    });
    // clang-format on
    return path(blocks, count, beyond);
}

// The first block with a 1 at bit n or above (beyond position n), or -1.
template <class T>
std::ptrdiff_t FirstBlockBeyond(const T* blocks, std::size_t count, int n) {
    if (n >= static_cast<int>(8 * sizeof(T))) return -1;
    const T beyond = static_cast<T>(~((T{1} << n) - 1));
    if constexpr (std::is_same_v<T, std::uint32_t>) {
        if (!AnyBeyond32(blocks, count, beyond)) return -1;
    } else {
        T any = 0;
        for (std::size_t i = 0; i < count; ++i) any |= blocks[i] & beyond;
        if (any == 0) return -1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if ((blocks[i] & beyond) != 0) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// Blocks decoded and then checked at a time: 128 KiB of 32-bit blocks, in the second-level cache.
constexpr std::size_t kCheckChunk = std::size_t{1} << 15;

[[noreturn]] void RefuseBlockBeyond(std::ptrdiff_t index, int n) {
    throw std::invalid_argument("block " + std::to_string(index) + " has a 1 at bit " +
                                std::to_string(n) + " or above, beyond the code's " +
                                std::to_string(n) + " positions");
}

// The output array: the caller's, which must have the input's shape and type and not share its
// memory, or a new one.
template <class T>
py::array_t<T, py::array::c_style> OutputLike(const py::array& input,
                                              const std::optional<py::array>& out,
                                              const char* what) {
    using Out = py::array_t<T, py::array::c_style>;
    if (!out) return Out(std::vector<py::ssize_t>(input.shape(), input.shape() + input.ndim()));
    if (!Out::check_(*out) || !(out->flags() & py::array::c_style) || !out->writeable()) {
        throw std::invalid_argument(std::string(what) + " must be a writable C-contiguous " +
                                    py::str(py::dtype::of<T>()).cast<std::string>() + " array");
    }
    return py::reinterpret_borrow<Out>(*out);
}

void RequireShape(const py::array& a, const std::vector<py::ssize_t>& shape, const char* what) {
    if (std::vector<py::ssize_t>(a.shape(), a.shape() + a.ndim()) != shape) {
        throw std::invalid_argument(std::string(what) + " does not have the blocks' shape");
    }
}

// Whether two C-contiguous arrays share a byte: their extents are exactly their bytes.
bool Overlap(const py::array& a, const py::array& b) {
    if (a.nbytes() == 0 || b.nbytes() == 0) return false;
    const auto* a0 = static_cast<const char*>(a.data());
    const auto* b0 = static_cast<const char*>(b.data());
    return a0 < b0 + b.nbytes() && b0 < a0 + a.nbytes();
}

// The decoders read every block before they write its result, but a batch reads blocks ahead of
// the results it writes: no output may share memory with the blocks or with the other output.
void RefuseOverlaps(const py::array& blocks, const py::array& corrected, const py::array& reports) {
    if (Overlap(corrected, blocks)) throw std::invalid_argument("out overlaps the blocks");
    if (Overlap(reports, blocks)) throw std::invalid_argument("reports overlaps the blocks");
    if (Overlap(reports, corrected)) throw std::invalid_argument("reports overlaps out");
}

// 32-bit blocks into outputs just made, on as many threads as their size warrants: a new array's
// pages are mapped and cleared by the system at their first write, which on one thread takes
// longer than the decoding itself, so each thread writes its own part of the outputs first, one
// run of chunks (the system maps a large array in pages of up to 2 MiB, which one thread then
// clears while the others wait on it if they share it). Each chunk is checked for blocks beyond n
// right after it is decoded; the first such block refuses the array.
constexpr std::size_t kBlocksPerThread = std::size_t{1} << 18;

void DecodeBatchIntoNew(const Decoder& decoder, const std::uint32_t* in, std::uint32_t* result,
                        std::uint8_t* rep, std::size_t count, int n) {
    const auto threads = static_cast<unsigned>(
        std::clamp<std::size_t>(count / kBlocksPerThread, 1, analysis::AvailableProcessors()));
    const std::size_t chunks = (count + kCheckChunk - 1) / kCheckChunk;
    const std::size_t chunksPerThread = (chunks + threads - 1) / threads;
    std::atomic<std::size_t> nextPart{0};
    std::atomic<std::ptrdiff_t> firstBad{-1};
    const auto work = [&] {
        const std::size_t part = nextPart.fetch_add(1);
        const std::size_t end = std::min(count, (part + 1) * chunksPerThread * kCheckChunk);
        for (std::size_t start = part * chunksPerThread * kCheckChunk; start < end;
             start += kCheckChunk) {
            const std::size_t size = std::min(kCheckChunk, end - start);
            decoder.DecodeBatch({in + start, size}, {result + start, size}, {rep + start, size});
            const std::ptrdiff_t bad = n == 32 ? -1 : FirstBlockBeyond(in + start, size, n);
            if (bad < 0) continue;
            const std::ptrdiff_t index = static_cast<std::ptrdiff_t>(start) + bad;
            std::ptrdiff_t seen = firstBad.load();
            while ((seen < 0 || index < seen) && !firstBad.compare_exchange_weak(seen, index)) {
            }
            return;  // the blocks after it cannot hold an earlier one
        }
    };
    if (threads == 1) {
        work();
    } else {
        analysis::RunWorkers(threads, work, {});
    }
    if (firstBad.load() >= 0) {
        py::gil_scoped_acquire acquire;
        RefuseBlockBeyond(firstBad.load(), n);
    }
}

py::tuple Decode(const Decoder& decoder, const py::object& blocksObject,
                 const std::optional<py::array>& out, const std::optional<py::array>& reportsOut) {
    const int n = decoder.code().code().length();
    const py::array any = py::array::ensure(blocksObject);
    if (!any) throw std::invalid_argument("blocks must be a numpy array or convertible to one");
    const bool is32 = py::isinstance<py::array_t<std::uint32_t>>(any) && n <= 32;
    const bool is64 = py::isinstance<py::array_t<std::uint64_t>>(any);
    if (!is32 && !is64) {
        throw std::invalid_argument("blocks of the " + std::to_string(n) +
                                    "-position code are numpy arrays of " + BlockTypeText(n) +
                                    ", not " + py::str(any.dtype()).cast<std::string>());
    }
    if (n > 64 && (any.ndim() != 2 || any.shape(1) != LanesOf(n))) {
        throw std::invalid_argument(
            "blocks of the " + std::to_string(n) + "-position code are arrays of shape (N, " +
            std::to_string(LanesOf(n)) + ") of uint64, lane 0 (positions 1..64) first");
    }
    if (n <= 64 && any.ndim() != 1) {
        throw std::invalid_argument("blocks must be a one-dimensional array");
    }
    const std::size_t count = static_cast<std::size_t>(any.shape(0));
    Reports reports =
        OutputLike<std::uint8_t>(py::array_t<std::uint8_t>(count), reportsOut, "reports");
    RequireShape(reports, {static_cast<py::ssize_t>(count)}, "reports");

    if (is32) {
        const Blocks32 blocks = Blocks32::ensure(any);  // no copy: the dtype and order fit
        Blocks32 corrected = OutputLike<std::uint32_t>(blocks, out, "out");
        RequireShape(corrected, {static_cast<py::ssize_t>(count)}, "out");
        RefuseOverlaps(blocks, corrected, reports);
        const std::uint32_t* in = blocks.data();
        std::uint32_t* result = corrected.mutable_data();
        std::uint8_t* rep = reports.mutable_data();
        {
            py::gil_scoped_release release;
            if (decoder.batch() && (!out || !reportsOut)) {
                DecodeBatchIntoNew(decoder, in, result, rep, count, n);
            } else if (decoder.batch() && n == 32) {
                decoder.DecodeBatch({in, count}, {result, count}, {rep, count});
            } else if (decoder.batch()) {
                // Chunk by chunk, each checked right after it is decoded, while its blocks are
                // still in the cache; a block beyond n refuses the array, whatever was written.
                for (std::size_t start = 0; start < count; start += kCheckChunk) {
                    const std::size_t size = std::min(kCheckChunk, count - start);
                    decoder.DecodeBatch({in + start, size}, {result + start, size},
                                        {rep + start, size});
                    const std::ptrdiff_t bad = FirstBlockBeyond(in + start, size, n);
                    if (bad >= 0) {
                        py::gil_scoped_acquire acquire;
                        RefuseBlockBeyond(static_cast<std::ptrdiff_t>(start) + bad, n);
                    }
                }
            } else {
                const std::ptrdiff_t bad = FirstBlockBeyond(in, count, n);
                if (bad >= 0) {
                    py::gil_scoped_acquire acquire;
                    RefuseBlockBeyond(bad, n);
                }
                decoder.DecodeTable(
                    count, [in](std::size_t i) { return linearcode::Word128(in[i], 0); },
                    [result](std::size_t i, const linearcode::Word128& w) {
                        result[i] = static_cast<std::uint32_t>(w.lane(0));
                    },
                    rep);
            }
        }
        return py::make_tuple(corrected, reports);
    }

    const Blocks64 blocks = Blocks64::ensure(any);
    Blocks64 corrected = OutputLike<std::uint64_t>(blocks, out, "out");
    RequireShape(corrected,
                 std::vector<py::ssize_t>(blocks.shape(), blocks.shape() + blocks.ndim()), "out");
    RefuseOverlaps(blocks, corrected, reports);
    const std::uint64_t* in = blocks.data();
    std::uint64_t* result = corrected.mutable_data();
    std::uint8_t* rep = reports.mutable_data();
    {
        py::gil_scoped_release release;
        if (n <= 64) {
            const std::ptrdiff_t bad = FirstBlockBeyond(in, count, n);
            if (bad >= 0) {
                py::gil_scoped_acquire acquire;
                RefuseBlockBeyond(bad, n);
            }
            decoder.DecodeTable(
                count, [in](std::size_t i) { return linearcode::Word128(in[i], 0); },
                [result](std::size_t i, const linearcode::Word128& w) { result[i] = w.lane(0); },
                rep);
        } else if (n <= linearcode::Word128::kBits) {
            for (std::size_t i = 0; i < count; ++i) {
                if (FirstBlockBeyond(in + 2 * i + 1, 1, n - 64) >= 0) {
                    py::gil_scoped_acquire acquire;
                    RefuseBlockBeyond(static_cast<std::ptrdiff_t>(i), n);
                }
            }
            decoder.DecodeTable(
                count,
                [in](std::size_t i) { return linearcode::Word128(in[2 * i], in[2 * i + 1]); },
                [result](std::size_t i, const linearcode::Word128& w) {
                    result[2 * i] = w.lane(0);
                    result[2 * i + 1] = w.lane(1);
                },
                rep);
        } else {
            // Lane by lane into Words: the top lane holds positions 64 * (lanes - 1) + 1 .. n.
            const std::size_t per = static_cast<std::size_t>(LanesOf(n));
            const int top = n - 64 * static_cast<int>(per - 1);
            for (std::size_t i = 0; i < count; ++i) {
                if (FirstBlockBeyond(in + per * i + per - 1, 1, top) >= 0) {
                    py::gil_scoped_acquire acquire;
                    RefuseBlockBeyond(static_cast<std::ptrdiff_t>(i), n);
                }
            }
            decoder.DecodeTable(
                count,
                [in, per](std::size_t i) {
                    linearcode::Word w;
                    for (std::size_t j = 0; j < per; ++j)
                        w.setLane(static_cast<int>(j), in[per * i + j]);
                    return w;
                },
                [result, per](std::size_t i, const linearcode::Word& w) {
                    for (std::size_t j = 0; j < per; ++j)
                        result[per * i + j] = w.lane(static_cast<int>(j));
                },
                rep);
        }
    }
    return py::make_tuple(corrected, reports);
}

// An integer given as a Python int or any integer with __index__ (numpy's), not a bool.
py::int_ IntOf(const py::object& value, const char* what) {
    const bool isBool =
        PyBool_Check(value.ptr()) || (py::hasattr(value, "dtype") &&
                                      value.attr("dtype").attr("kind").cast<std::string>() == "b");
    PyObject* index = isBool ? nullptr : PyNumber_Index(value.ptr());
    if (index == nullptr) {
        PyErr_Clear();
        throw py::type_error(std::string(what) + " is an int, not " +
                             py::repr(value).cast<std::string>());
    }
    return py::reinterpret_steal<py::int_>(index);
}

// A block given as a Python int, checked against the code's length.
linearcode::Word WordOfInt(const py::int_& value, int n, const char* what = "block") {
    const py::int_ mask64(std::uint64_t{~std::uint64_t{0}});
    if (value.attr("__lt__")(0).cast<bool>() || value.attr("bit_length")().cast<int>() > n) {
        const std::string of = std::string(what) == "block"
                                   ? " of the " + std::to_string(n) + "-position code"
                                   : " of the code's " + std::to_string(n) + " data bits";
        throw std::invalid_argument(std::string("a ") + what + of + " is an int of 0 to 2**" +
                                    std::to_string(n) + " - 1");
    }
    // Lane by lane; the top lane is what is left, below 2^64 as the int has at most n bits.
    linearcode::Word word;
    py::object rest = value;
    const int top = LanesOf(n) - 1;
    for (int j = 0; j < top; ++j) {
        word.setLane(j, rest.attr("__and__")(mask64).cast<std::uint64_t>());
        rest = rest.attr("__rshift__")(64);
    }
    word.setLane(top, rest.cast<std::uint64_t>());
    return word;
}

py::int_ IntOfWord(const linearcode::Word& word) {
    int top = linearcode::Word::kLanes - 1;
    while (top > 1 && word.lane(top) == 0) --top;
    py::object value = py::int_(word.lane(top));
    for (int j = top - 1; j >= 0; --j) {
        value = py::reinterpret_steal<py::object>(
            PyNumber_Or(value.attr("__lshift__")(64).ptr(), py::int_(word.lane(j)).ptr()));
    }
    return py::reinterpret_borrow<py::int_>(value);
}

// The blocks decoded one at a time by the one-block decoders, for holding the batch against.
py::tuple DecodeEach(
    const Decoder& decoder,
    const py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>& blocks) {
    const int n = decoder.code().code().length();
    if (n > 64 || blocks.ndim() != 1)
        throw std::invalid_argument("one-block decoding takes codes of up to 64 positions");
    const std::size_t count = static_cast<std::size_t>(blocks.shape(0));
    py::array_t<std::uint64_t> corrected(count);
    py::array_t<std::uint8_t> reports(count);
    const std::uint64_t* in = blocks.data();
    std::uint64_t* result = corrected.mutable_data();
    std::uint8_t* rep = reports.mutable_data();
    {
        py::gil_scoped_release release;
        for (std::size_t i = 0; i < count; ++i) {
            const auto [word, report] = decoder.DecodeGiven(linearcode::Word(in[i], 0));
            result[i] = word.lane(0);
            rep[i] = static_cast<std::uint8_t>(report);
        }
    }
    return py::make_tuple(corrected, reports);
}

// Seconds the batch decoder takes over the blocks into the outputs, best of `runs`, timed in C++
// with no Python between the runs: the figure the module's decode is held against.
double TimeBatchDecode(const Decoder& decoder, const Blocks32& blocks, Blocks32& corrected,
                       Reports& reports, int runs) {
    if (!decoder.batch()) throw std::invalid_argument("the decoder has no batch path");
    const std::size_t count = static_cast<std::size_t>(blocks.size());
    if (static_cast<std::size_t>(corrected.size()) != count ||
        static_cast<std::size_t>(reports.size()) != count)
        throw std::invalid_argument("the outputs do not have the blocks' size");
    const std::uint32_t* in = blocks.data();
    std::uint32_t* out = corrected.mutable_data();
    std::uint8_t* rep = reports.mutable_data();
    py::gil_scoped_release release;
    double best = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        decoder.DecodeBatch({in, count}, {out, count}, {rep, count});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || seconds < best) best = seconds;
    }
    return best;
}

// ---- a Python decoder, judged by its table ----

// A decoder given as a Python function, judged as bchtool judges a C function into its table: it
// is called on one block of each syndrome of the matrix, which gives its table, and then on the
// blocks of the check, each held against the table. A function that meets its table everywhere
// is a function of its syndrome, and the verdicts are its table's, counted exactly by the same
// analyses as a ROM's. Blocks are the caller's integers throughout (position p in bit p - 1).
class TableJudge {
public:
    static constexpr int kMaxChecks = 16;  // tables of at most 2^16 entries, as for a C function

    TableJudge(const Code& code, const std::string& matrixFile, const std::string& spec)
        : code_(code), matrix_(1, {0}), given_(1, {0}) {
        const judged::CodeOption option =
            ReadCodeOption(code.spec().empty() ? spec : code.spec(), matrixFile);
        matrix_ = option.LoadMatrix(kStandardInput, matrixFile).matrix;
        if (matrix_.checks() > kMaxChecks) {
            throw std::invalid_argument(
                "a Python decoder is judged by its table, one call on a block of each of the "
                "matrix's 2^r syndromes: r is at most " +
                std::to_string(kMaxChecks) + ", not " + std::to_string(matrix_.checks()));
        }
        given_ = GivenOrderMatrix(matrix_);
        syndromes_ = linearcode::SyndromeTables(given_);
        // A block of each syndrome the matrix reaches: the span doubled by each column outside it.
        const std::size_t count = matrix_.syndromeCount();
        block_.assign(count, linearcode::Word());
        reached_.assign(count, false);
        reached_[0] = true;
        std::vector<std::uint32_t> found{0};
        for (int j = 0; j < given_.length(); ++j) {
            const std::uint32_t column = given_.column(j);
            if (reached_[column]) continue;
            const std::size_t size = found.size();
            for (std::size_t i = 0; i < size; ++i) {
                const std::uint32_t s = found[i] ^ column;
                reached_[s] = true;
                block_[s] = block_[found[i]] ^ linearcode::Word::Bit(j);
                found.push_back(s);
            }
        }
        std::sort(found.begin(), found.end());
        syndromeList_ = std::move(found);
        toggle_.assign(count, linearcode::Word());
        report_.assign(count, 0);
    }

    int length() const { return given_.length(); }
    int checks() const { return given_.checks(); }

    // The syndromes the table is read at, in order, and a block of each as LanesOf(n) lanes.
    py::tuple Representatives() const {
        py::array_t<std::uint32_t> syndromes(static_cast<py::ssize_t>(syndromeList_.size()));
        const int per = LanesOf(length());
        py::array_t<std::uint64_t> blocks(
            {static_cast<py::ssize_t>(syndromeList_.size()), py::ssize_t{per}});
        std::uint64_t* out = blocks.mutable_data();
        for (std::size_t i = 0; i < syndromeList_.size(); ++i) {
            syndromes.mutable_data()[i] = syndromeList_[i];
            for (int j = 0; j < per; ++j)
                out[per * i + static_cast<std::size_t>(j)] = block_[syndromeList_[i]].lane(j);
        }
        return py::make_tuple(syndromes, blocks);
    }

    // The function's answers on the representatives, in their order: its table.
    void SetTable(const Lanes& corrected, const Reports& reports) {
        const std::vector<linearcode::Word> words = WordsOfLanes(corrected, length(), "block");
        if (words.size() != syndromeList_.size() ||
            static_cast<std::size_t>(reports.size()) != words.size())
            throw std::invalid_argument("the table's answers are one for each syndrome");
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::uint32_t s = syndromeList_[i];
            toggle_[s] = words[i] ^ block_[s];
            report_[s] = reports.data()[i];
        }
    }

    // The first block of the check where the function leaves its table, or -1.
    std::ptrdiff_t Check(const Lanes& blocks, const Lanes& corrected,
                         const Reports& reports) const {
        const std::vector<linearcode::Word> in = WordsOfLanes(blocks, length(), "block");
        const std::vector<linearcode::Word> out = WordsOfLanes(corrected, length(), "block");
        if (out.size() != in.size() || static_cast<std::size_t>(reports.size()) != in.size())
            throw std::invalid_argument("the answers are one for each block");
        const std::uint8_t* rep = reports.data();
        py::gil_scoped_release release;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const std::uint32_t s = syndromes_.Of(in[i]);
            if ((in[i] ^ toggle_[s]) != out[i] || report_[s] != rep[i])
                return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }

    // The same for a code of up to 32 positions, its blocks uint32, at the batch decoders' pace:
    // a syndrome by four byte lookups, then one table entry.
    std::ptrdiff_t Check32(const Blocks32& blocks, const Blocks32& corrected,
                           const Reports& reports) const {
        if (length() > 32) throw std::invalid_argument("uint32 blocks are of up to 32 positions");
        const std::size_t count = static_cast<std::size_t>(blocks.size());
        if (static_cast<std::size_t>(corrected.size()) != count ||
            static_cast<std::size_t>(reports.size()) != count)
            throw std::invalid_argument("the answers are one for each block");
        if (narrowToggle_.empty()) {
            for (int j = 0; j < length(); ++j) {
                auto& table = narrow_[static_cast<std::size_t>(j / 8)];
                for (unsigned v = 0; v < 256; ++v)
                    if (v >> (j % 8) & 1u) table[v] ^= given_.column(j);
            }
            narrowToggle_.resize(toggle_.size());
            for (std::size_t s = 0; s < toggle_.size(); ++s)
                narrowToggle_[s] = toggle_[s].toUint32();
        }
        const std::uint32_t* in = blocks.data();
        const std::uint32_t* out = corrected.data();
        const std::uint8_t* rep = reports.data();
        py::gil_scoped_release release;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t b = in[i];
            const std::uint32_t s = narrow_[0][b & 0xFFu] ^ narrow_[1][b >> 8 & 0xFFu] ^
                                    narrow_[2][b >> 16 & 0xFFu] ^ narrow_[3][b >> 24];
            if ((b ^ narrowToggle_[s]) != out[i] || report_[s] != rep[i])
                return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }

    // The table's entry at the syndrome of a block: (syndrome, corrected block, report).
    py::tuple EntryOf(const py::int_& block) const {
        const linearcode::Word word = WordOfInt(block, length());
        const std::uint32_t s = syndromes_.Of(word);
        return py::make_tuple(s, IntOfWord(word ^ toggle_[s]), report_[s], IntOfWord(block_[s]));
    }

    // The table as the core's decoder of the matrix (index i is position n - i).
    linearcode::TableDecoder Decoder() const {
        const int n = length();
        const int flagged = code_.correctable() + 1;
        return linearcode::TableDecoder::FromFunction(matrix_, [&](std::uint32_t s) {
            return linearcode::TableEntry{
                linearcode::ReverseLowBits(toggle_[s], n),
                report_[s] >= flagged ? linearcode::kFlagged : report_[s]};
        });
    }

    // The survey's rows of the table beside the reference's: byWeight and byBurst, each a list
    // of dicts {"reference": counts, "underTest": counts} with exact ints.
    py::dict Survey(std::uint64_t memory) const {
        const linearcode::TableDecoder reference = judged::ReferenceDecoderOf(code_.code());
        const linearcode::TableDecoder underTest = Decoder();
        analysis::CodeSurvey survey;
        try {
            py::gil_scoped_release release;
            survey = analysis::SurveyCode(code_.code(), reference, underTest, memory);
        } catch (const analysis::MemoryLimitError& e) {
            judged::RefuseAboveMemoryLimit(e);
        }
        const auto counts = [](const analysis::CodeOutcomeCounts& c, bool dataBits) {
            py::dict json;
            for (const analysis::BlockOutcome outcome : analysis::kBlockOutcomes)
                json[py::str(std::string(analysis::TermOf(outcome).key))] =
                    ExactInt(c.of(outcome).ToDecimal());
            if (dataBits) {
                json["dataBitErrors"] = ExactInt(c.dataBitErrors.ToDecimal());
                json["flaggedDataBitErrors"] = ExactInt(c.flaggedDataBitErrors.ToDecimal());
            }
            return json;
        };
        const auto rows = [&](const std::vector<analysis::CodeSurveyRow>& from, std::size_t first,
                              bool dataBits) {
            py::list list;
            for (std::size_t i = first; i < from.size(); ++i) {
                py::dict row;
                row["patterns"] = ExactInt(from[i].patterns.ToDecimal());
                row["reference"] = counts(from[i].reference, dataBits);
                row["underTest"] = counts(from[i].underTest, dataBits);
                list.append(row);
            }
            return list;
        };
        py::dict out;
        out["byWeight"] = rows(survey.byWeight, 0, true);
        out["byBurst"] = rows(survey.byBurst, 1, false);
        return out;
    }

    // The agreement of the table with the reference over all 2^n blocks, exactly: the counts by
    // the reference's report (its flagged blocks last) and the syndromes where the two differ.
    py::dict Agreement(std::uint64_t memory) const {
        const linearcode::TableDecoder reference = judged::ReferenceDecoderOf(code_.code());
        const linearcode::TableDecoder underTest = Decoder();
        analysis::CodeAgreement agreement;
        try {
            py::gil_scoped_release release;
            agreement = analysis::CountCodeAgreement(reference, underTest, memory,
                                                     analysis::AvailableProcessors());
        } catch (const analysis::MemoryLimitError& e) {
            judged::RefuseAboveMemoryLimit(e);
        }
        const auto counts = [](const analysis::AgreementCounts& c) {
            py::dict json;
            json["blocks"] = ExactInt(c.blocks().ToDecimal());
            json["agree"] = ExactInt(c.agree.ToDecimal());
            json["disagree"] = ExactInt(c.disagree().ToDecimal());
            json["leftUncorrected"] = ExactInt(c.leftUncorrected.ToDecimal());
            json["wrongBitToggled"] = ExactInt(c.wrongBitToggled.ToDecimal());
            return json;
        };
        py::list byReport;
        for (const analysis::AgreementCounts& c : agreement.byCount) byReport.append(counts(c));
        byReport.append(counts(agreement.flagged));
        py::dict out;
        out["byReferenceResult"] = byReport;
        out["total"] = counts(agreement.total());
        out["blocksPerClass"] = ExactInt(agreement.blocksPerPair().ToDecimal());
        out["classDimension"] = agreement.stackedRank;
        // Where the matrix is the code's, a syndrome's blocks are one class: the syndromes at
        // which the table and the reference's differ, with both entries.
        py::list differ;
        if (GivenOrderMatrix(reference.matrix()) == given_) {
            const int flagged = code_.correctable() + 1;
            const int n = length();
            for (const std::uint32_t s : syndromeList_) {
                const linearcode::TableEntry want = reference.entry(s);
                const linearcode::Word wantToggle = GivenWordOf(want.toggle, n);
                const int wantReport = want.report == linearcode::kFlagged ? flagged : want.report;
                if (wantToggle == toggle_[s] && wantReport == report_[s]) continue;
                py::dict entry;
                entry["syndrome"] = s;
                entry["block"] = IntOfWord(block_[s]);
                entry["referenceToggles"] = PositionsOf(wantToggle);
                entry["referenceResult"] = wantReport;
                entry["testToggles"] = PositionsOf(toggle_[s]);
                entry["testResult"] = report_[s];
                differ.append(entry);
            }
            out["disagreeingSyndromes"] = differ;
        }
        return out;
    }

private:
    // The positions of a word's ones, highest first.
    static py::list PositionsOf(const linearcode::Word& given) {
        py::list positions;
        for (int j = linearcode::kMaxLength - 1; j >= 0; --j)
            if (given.test(j)) positions.append(j + 1);
        return positions;
    }

    Code code_;
    linearcode::ParityCheckMatrix matrix_;  // the core's numbering
    linearcode::ParityCheckMatrix given_;   // the caller's: column j is position j + 1
    linearcode::SyndromeTables syndromes_;
    std::vector<linearcode::Word> block_;  // [s]: a block of syndrome s, where reached
    std::vector<bool> reached_;
    std::vector<std::uint32_t> syndromeList_;  // the reached syndromes, in order
    std::vector<linearcode::Word> toggle_;     // [s]: the table's toggle
    std::vector<std::uint8_t> report_;         // [s]: the table's report
    // Check32's syndrome and toggles, made at its first call, after the table is set.
    mutable std::array<std::array<std::uint32_t, 256>, 4> narrow_{};  // [byte][its value]
    mutable std::vector<std::uint32_t> narrowToggle_;
};

// ---- the ROM ----

py::object RomOf(const std::string& matrixFile, const Code& code, const std::string& format,
                 const std::string& layout, bool split) {
    std::vector<hardware::RomFile> files;
    hardware::RomFormatOptions options;
    options = {hardware::RomFormatNamed(format), hardware::RomLayoutNamed(layout), split};
    {
        const judged::CodeOption option = ReadCodeOption(code.spec(), matrixFile);
        const std::string title = hardware::CodeTitle(option.code());
        hardware::CheckRomShape(options, option.romTables(), option.code().checkCount(), title);
        const linearcode::DecoderRom rom = judged::BuildRomUnderTest(
            option.LoadMatrix(kStandardInput, matrixFile), option.romTables());
        files = hardware::RomFiles(rom, options, title);
    }
    const auto contents = [&](const std::string& bytes) -> py::object {
        if (options.format == hardware::RomFormat::kBin) return py::bytes(bytes);
        return py::str(bytes);
    };
    if (!split) return contents(files.front().contents);
    py::dict tables;
    for (const hardware::RomFile& file : files)
        tables[py::str(file.suffix)] = contents(file.contents);
    return tables;
}

// ---- the verdicts ----

// A report's tree (verdicts/json.h) as Python objects: objects as dicts in their order, an exact
// number as the int of its digits, whatever its width; bytes of a text that are not UTF-8 (a
// file's name is any bytes) as U+FFFD, as bchtool's JSON writes them.
py::object PythonOf(const nlohmann::ordered_json& value) {
    using Type = nlohmann::ordered_json::value_t;
    const auto text = [](const std::string& bytes) {
        PyObject* decoded =
            PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
        if (decoded == nullptr) throw py::error_already_set();
        return py::reinterpret_steal<py::str>(decoded);
    };
    switch (value.type()) {
        case Type::object: {
            py::dict object;
            for (const auto& [key, member] : value.items()) object[text(key)] = PythonOf(member);
            return object;
        }
        case Type::array: {
            py::list array;
            for (const nlohmann::ordered_json& element : value) array.append(PythonOf(element));
            return array;
        }
        case Type::binary: {
            const auto& digits = value.get_binary();
            const std::string decimal(digits.begin(), digits.end());
            PyObject* number = PyLong_FromString(decimal.c_str(), nullptr, 10);
            if (number == nullptr) throw py::error_already_set();
            return py::reinterpret_steal<py::int_>(number);
        }
        case Type::string:
            return text(value.get_ref<const std::string&>());
        case Type::boolean:
            return py::bool_(value.get<bool>());
        case Type::number_integer:
            return py::int_(value.get<std::int64_t>());
        case Type::number_unsigned:
            return py::int_(value.get<std::uint64_t>());
        case Type::number_float:
            return py::float_(value.get<double>());
        default:
            return py::none();
    }
}

// A count typed for option `name` (its decimal digits, as Python's int writes them), taken as
// bchtool takes it: from `least` to `most`, refused in bchtool's words otherwise.
std::uint64_t CountOption(const std::string& name, const std::string& typed, std::uint64_t least,
                          std::uint64_t most) {
    std::string problem;
    std::uint64_t value = 0;
    if (typed.size() > 1 && typed[0] == '-') {
        problem = " is negative; write decimal digits, e.g. 1000000, or a form such as 1e6";
    } else {
        const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
        if (error != std::errc() || end != typed.data() + typed.size() || value > most) {
            problem = " is more than " + std::to_string(most) + ", the most it takes";
        } else if (value < least) {
            problem = " is less than " + std::to_string(least) + ", the least it takes";
        }
    }
    if (!problem.empty()) throw std::invalid_argument(name + ": " + typed + problem);
    return value;
}

// What a verdict judges, as the verdict commands read their options: the code `spec` names (none:
// the bench's), the ROM image's options ("--rom=FILE", ... as ReadDecoderOption takes them), the
// memory limit (typed; with a code only) and the threads (typed, 1 to 1024). The code is read
// unless `readCode` is false, for a check to come first (ReadCode).
struct VerdictInputs {
    VerdictInputs(const std::optional<std::string>& spec, std::string matrix,
                  const std::vector<std::string>& image, const std::optional<std::string>& memory,
                  const std::optional<std::string>& threads, bool readCode = true)
        : code(spec), matrixFile(std::move(matrix)) {
        if (threads)
            threadCount = static_cast<unsigned>(CountOption("--threads", *threads, 1, 1024));
        if (memory) {
            memoryLimit = CountOption("--memory", *memory, 1, UINT64_MAX);
            if (!spec) throw std::invalid_argument("--memory requires --code");
        }
        decoder = ReadDecoderOption(image);
        if (readCode) ReadCode();
    }

    void ReadCode() {
        if (code.given()) code.Read(kStandardInput, matrixFile);
    }

    verdicts::Judged judged() const {
        return {code, decoder, matrixFile, kStandardInput, memoryLimit, threadCount};
    }

    judged::CodeOption code;
    std::string matrixFile;
    judged::DecoderOption decoder;
    std::uint64_t memoryLimit = analysis::kDefaultMemoryLimit;
    unsigned threadCount = 0;
};

// The survey's report, as `bchtool survey --json` gives it.
py::object Survey(const std::optional<std::string>& spec, const std::string& matrixFile,
                  const std::vector<std::string>& image, const std::optional<std::string>& memory,
                  const std::optional<std::string>& threads) {
    nlohmann::ordered_json report;
    {
        py::gil_scoped_release release;
        const VerdictInputs inputs(spec, matrixFile, image, memory, threads);
        const analysis::CodeSurvey survey = verdicts::Survey(inputs.judged());
        report = verdicts::Document(verdicts::WithOrigin(
            verdicts::SurveyJson(survey, inputs.code, matrixFile), inputs.decoder, matrixFile));
    }
    return PythonOf(report);
}

// The comparison's exit status (0 the verdict holds, 1 it fails; with `strict` any disagreement
// fails it) and its report, as `bchtool compare --json` gives them; on every processor.
py::tuple Compare(const std::optional<std::string>& spec, const std::string& matrixFile,
                  const std::vector<std::string>& image, const std::optional<std::string>& memory,
                  bool strict) {
    nlohmann::ordered_json report;
    bool passes = false;
    {
        py::gil_scoped_release release;
        VerdictInputs inputs(spec, matrixFile, image, memory, std::nullopt);
        inputs.threadCount = analysis::AvailableProcessors();
        if (spec) {
            const auto comparison = verdicts::CompareCode(inputs.judged());
            report = verdicts::ToJson(*comparison, matrixFile);
            passes = comparison->passes(strict);
        } else {
            const verdicts::ComparisonReport bench =
                verdicts::MakeComparisonReport(verdicts::CompareBench(inputs.judged()));
            report = verdicts::ToJson(bench);
            passes = bench.passes(strict);
        }
        report = verdicts::Document(verdicts::WithOrigin(report, inputs.decoder, matrixFile));
    }
    return py::make_tuple(passes ? 0 : 1, PythonOf(report));
}

// The numbers typed for option `name` (as Python's repr writes them), each a finite double,
// refused in bchtool's words otherwise.
std::vector<double> RealsOption(const std::string& name, const std::vector<std::string>& typed) {
    std::vector<double> values;
    for (const std::string& text : typed) {
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range)
            throw std::invalid_argument(name + ": " + text +
                                        " is too large or too small for a double");
        if (error != std::errc() || end != text.data() + text.size())
            throw std::invalid_argument(name + ": '" + text + "' is not a number");
        if (!std::isfinite(value))
            throw std::invalid_argument(name + ": " + text + " is not a finite number");
        values.push_back(value);
    }
    return values;
}

// The curve's report, as `bchtool curve --json` gives it: the axis as its options' texts (none:
// Eb/N0 from 0 to 12 dB in steps of 0.5).
py::object Curve(const std::optional<std::string>& spec, const std::string& matrixFile,
                 const std::vector<std::string>& image, const std::optional<std::string>& memory,
                 const std::vector<std::string>& ebN0, const std::vector<std::string>& crossover,
                 const std::optional<std::string>& perDecade) {
    nlohmann::ordered_json report;
    {
        py::gil_scoped_release release;
        verdicts::CurveAxis axis{RealsOption("--ebn0", ebN0), RealsOption("--p", crossover),
                                 std::nullopt};
        if (perDecade) {
            axis.perDecade = static_cast<int>(
                CountOption("--per-decade", *perDecade, 1,
                            static_cast<std::uint64_t>(std::numeric_limits<int>::max())));
        }
        const VerdictInputs inputs(spec, matrixFile, image, memory, std::nullopt);
        const std::vector<verdicts::CurvePoint> points =
            verdicts::CurvePoints(axis, verdicts::CodeRateOf(inputs.code));
        const analysis::CodeSurvey survey = verdicts::Survey(inputs.judged());
        report = verdicts::Document(verdicts::WithOrigin(
            verdicts::CurveJson(inputs.code, matrixFile, axis, points,
                                verdicts::CurveRates(survey, inputs.code, axis, points)),
            inputs.decoder, matrixFile));
    }
    return PythonOf(report);
}

// The simulation's report, as `bchtool simulate --json` gives it: one channel, a crossover `p`
// or an Eb/N0 `ebN0`, and the options as typed (none: bchtool's defaults).
py::object Simulate(const std::optional<std::string>& spec, const std::string& matrixFile,
                    const std::vector<std::string>& image, const std::optional<std::string>& memory,
                    const std::optional<std::string>& p, const std::optional<std::string>& ebN0,
                    bool gaussian, const std::optional<std::string>& errors,
                    const std::optional<std::string>& frames,
                    const std::optional<std::string>& seed,
                    const std::optional<std::string>& threads,
                    const std::optional<std::string>& confidence) {
    nlohmann::ordered_json report;
    {
        py::gil_scoped_release release;
        verdicts::SimulationOptions options;
        if (p) options.crossover = RealsOption("--p", {*p});
        if (ebN0) options.ebN0Db = RealsOption("--ebn0", {*ebN0});
        if (errors) options.errorTarget = CountOption("--errors", *errors, 0, UINT64_MAX);
        if (frames) options.frameBudget = CountOption("--frames", *frames, 1, UINT64_MAX);
        if (seed) options.seed = CountOption("--seed", *seed, 0, UINT64_MAX);
        if (confidence) options.confidence = RealsOption("--confidence", {*confidence}).front();
        options.gaussian = gaussian;
        VerdictInputs inputs(spec, matrixFile, image, memory, threads, false);
        options.threads = inputs.threadCount;
        if (spec && gaussian) {
            throw std::invalid_argument(
                "--gaussian draws the bench's code only; with --code the channel is drawn as a "
                "binary symmetric channel");
        }
        inputs.ReadCode();
        verdicts::RequireChannel(options);
        verdicts::RequireSimulationSettings(options);
        const std::vector<double> axis = verdicts::SimulationAxis(options);
        const verdicts::SimulationEngine engine = verdicts::SimulationEngineOf(inputs.judged());
        const std::vector<verdicts::PointRun> runs = verdicts::SimulateAxis(engine, options, axis);
        report = verdicts::Document(
            verdicts::WithOrigin(verdicts::SimulationJson(inputs.code, matrixFile, options, runs),
                                 inputs.decoder, matrixFile));
    }
    return PythonOf(report);
}

}  // namespace

PYBIND11_MODULE(_engine, m) {
    m.doc() = "The engine of bchbench: codes, decoders and verdicts (see the package bchbench).";

    m.attr("FileError") = FileErrorClass(m);

    // The signature is pybind11's: a function pointer taking the pointer by value.
    py::register_exception_translator(
        [](std::exception_ptr p) {  // NOLINT(performance-unnecessary-value-param)
            try {
                if (p) std::rethrow_exception(p);
            } catch (const files::IoError& e) {
                RaiseOsError(e);
            } catch (const py::error_already_set&) {
                throw;
            } catch (const py::builtin_exception&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& e) {
                PyErr_SetString(PyExc_ValueError, PythonWords(e.what()).c_str());
            }
        });

    py::class_<Code>(m, "Code",
                     "A binary linear (n, k) code: a preset, a polynomial or a matrix file.")
        .def_static("preset", &Code::Preset, py::arg("name"),
                    "The preset code of that name (bch-32-21, hamming-7-4, golay-24-12, "
                    "hsiao-72-64, ...).")
        .def_static("from_polynomial", &Code::FromPolynomial, py::arg("generator"),
                    py::arg("length"), py::arg("extend").noconvert() = false,
                    "The cyclic code of `length` positions with generator polynomial `generator` "
                    "(bit j the coefficient of x^j), extended by an even-parity bit when `extend`.")
        .def_static(
            "from_matrix_file",
            [](const py::object& path) { return Code::FromMatrixFile(PathText(path)); },
            py::arg("path"),
            "The code whose parity-check matrix the file holds: r lines of n binary "
            "digits, read by the bench's reader rules.")
        .def_static(
            "named",
            [](const py::object& spec) {
                return Code::Named(py::isinstance<py::str>(spec) ? spec.cast<std::string>()
                                                                 : PathText(spec));
            },
            py::arg("spec"),
            "The code bchtool's --code names: a preset, poly:0xG,N[,+parity] or a matrix "
            "file.")
        .def_static("presets", &linearcode::PresetNames, "The names of the preset codes.")
        .def_property_readonly("spec", &Code::spec, "The text bchtool's --code takes for the code.")
        .def_property_readonly(
            "name", [](const Code& c) { return c.code().name(); }, "The code's name.")
        .def_property_readonly(
            "n", [](const Code& c) { return c.code().length(); },
            "The length: positions of a block.")
        .def_property_readonly(
            "k", [](const Code& c) { return c.code().dimension(); },
            "The dimension: data bits of a block.")
        .def_property_readonly(
            "r", [](const Code& c) { return c.code().checkCount(); },
            "The checks: rows of the parity-check matrix.")
        .def_property_readonly("parity_check", &ParityCheckOf,
                               "The parity-check matrix, uint8 of shape (r, n): [row - 1, "
                               "position - 1], position 1 at the left as a matrix file writes it.")
        .def_property_readonly("minimum_distance", &Code::minimumDistance,
                               "The minimum distance d, exactly.")
        .def_property_readonly("correctable", &Code::correctable,
                               "The errors the code corrects, t = (d - 1) // 2.")
        .def_property_readonly("is_bench_code", &Code::isBenchCode,
                               "Whether the matrix is the bench's (32,21) one.")
        .def("weight_distribution", &WeightDistributionOf,
             "The weight distribution a[w], w = 0..n, as exact Python ints.")
        .def_property_readonly("generator", &GeneratorOf,
                               "A generator matrix, uint8 of shape (k, n) in parity_check's "
                               "columns: row i the block of the data word whose text has its 1 "
                               "at character i.")
        .def_property_readonly("data_positions", &DataPositionsOf,
                               "The positions of the data bits, the data word's most "
                               "significant bit first.")
        .def_static("_from_parity_check", &Code::FromParityCheck, py::arg("rows"))
        .def("_encode_lanes", &EncodeLanes, py::arg("data"))
        .def("_syndrome_lanes", &SyndromeLanes, py::arg("blocks"))
        .def("_encode_int",
             [](const Code& c, const py::object& data) {
                 return IntOfWord(EncodeGiven(
                     c.code(),
                     WordOfInt(IntOf(data, "a data word"), c.code().dimension(), "data word")));
             })
        .def("_syndrome_int",
             [](const Code& c, const py::object& block) {
                 return SyndromeGiven(c.code(),
                                      WordOfInt(IntOf(block, "a block"), c.code().length()));
             })
        .def(py::self == py::self)  // NOLINT(misc-redundant-expression)
        .def("__hash__", &HashOf)
        .def(py::pickle([](const Code& c) { return CodeState(c); },
                        [](const py::tuple& state) { return CodeOfState(state); }))
        .def("__repr__", [](const Code& c) {
            return "<bchbench.Code " + (c.spec().empty() ? c.code().name() : c.spec()) + " (" +
                   std::to_string(c.code().length()) + "," + std::to_string(c.code().dimension()) +
                   ")>";
        });

    py::class_<Decoder>(m, "Decoder", "A syndrome decoder of a code over numpy arrays of blocks.")
        .def_static("reference", &Decoder::Reference, py::arg("code"),
                    "The code's reference decoder (bounded distance; the bench's for bch-32-21).")
        .def_static(
            "under_test",
            [](const Code& code, const py::object& matrix, const std::vector<std::string>& image,
               const std::string& spec) {
                return Decoder::UnderTest(code, PathText(matrix), image, spec);
            },
            py::arg("code"), py::arg("matrix"), py::arg("image") = std::vector<std::string>{},
            py::arg("spec") = std::string(),
            "The decoder under test: the ROM built from the matrix file, read with the "
            "code's shape, or the ROM image bchtool's options in `image` name (--rom=FILE, "
            "--rom-b=FILE, --layout=L, --rom-format=F), addressed by the matrix's "
            "syndrome.")
        .def_property_readonly(
            "kind",
            [](const Decoder& d) {
                return d.kind() == Decoder::Kind::kReference ? "reference" : "under test";
            },
            "\"reference\" or \"under test\".")
        .def_property_readonly("code", &Decoder::code, "The decoder's code.")
        .def_property_readonly("matrix", &Decoder::matrixFile,
                               "The matrix file of a decoder under test, \"\" for the reference.")
        .def_property_readonly("origin", &Decoder::origin,
                               "Where the decoder comes from: \"reference\", \"matrix\" (the ROM "
                               "built from the matrix file) or \"rom-image\".")
        .def_property_readonly("description", &Decoder::description,
                               "The decoder as bchtool's reports name it: \"ROM built from "
                               "m.txt\", \"ROM image rom.bin (bin, 2x2kx8)\", ...")
        .def_property_readonly("flagged_report", &Decoder::flaggedReport,
                               "The report of a flagged block: t + 1.")
        .def_property_readonly("path", &Decoder::path,
                               "How blocks are decoded: \"bench\", \"batch\" or \"table\".")
        .def("decode", &Decode, py::arg("blocks"), py::arg("out") = py::none(),
             py::arg("reports") = py::none(),
             "Decodes the blocks (position p in bit p - 1); returns (corrected, reports), into "
             "out and reports when given, which share no memory with the blocks or each other.")
        .def(
            "decode_block",
            [](const Decoder& d, const py::object& block) {
                const auto [word, report] =
                    d.DecodeGiven(WordOfInt(IntOf(block, "a block"), d.code().code().length()));
                return py::make_tuple(IntOfWord(word), report);
            },
            py::arg("block"),
            "Decodes one block, an int (or numpy integer) whose bit p - 1 is position p, by the "
            "one-block decoder; returns (corrected, report).")
        .def("_decode_each", &DecodeEach, py::arg("blocks"),
             "The blocks decoded one by one by the one-block decoder (codes up to 64 positions).")
        .def(py::pickle([](const Decoder& d) { return d.State(); },
                        [](const py::tuple& state) { return Decoder::OfState(state); }))
        .def("__repr__", [](const Decoder& d) {
            const Code& c = d.code();
            return "<bchbench.Decoder " + d.description() + " of the (" +
                   std::to_string(c.code().length()) + "," + std::to_string(c.code().dimension()) +
                   ") code " + (c.spec().empty() ? c.code().name() : c.spec()) + ", path " +
                   d.path() + ">";
        });

    py::class_<TableJudge>(m, "_TableJudge",
                           "A Python decoder judged by its table (bchbench.compare, survey).")
        .def(py::init([](const Code& code, const py::object& matrix, const std::string& spec) {
                 return TableJudge(code, PathText(matrix), spec);
             }),
             py::arg("code"), py::arg("matrix"), py::arg("spec") = std::string())
        .def_property_readonly("length", &TableJudge::length)
        .def_property_readonly("checks", &TableJudge::checks)
        .def("representatives", &TableJudge::Representatives)
        .def("set_table", &TableJudge::SetTable, py::arg("corrected"), py::arg("reports"))
        .def("check", &TableJudge::Check, py::arg("blocks"), py::arg("corrected"),
             py::arg("reports"))
        .def("check32", &TableJudge::Check32, py::arg("blocks"), py::arg("corrected"),
             py::arg("reports"))
        .def(
            "entry_of",
            [](const TableJudge& j, const py::object& block) {
                return j.EntryOf(IntOf(block, "a block"));
            },
            py::arg("block"))
        .def("survey", &TableJudge::Survey, py::arg("memory"))
        .def("agreement", &TableJudge::Agreement, py::arg("memory"));

    m.attr("_default_memory") = analysis::kDefaultMemoryLimit;

    m.def(
        "rom",
        [](const py::object& matrix, const Code& code, const std::string& format,
           const std::string& layout,
           bool split) { return RomOf(PathText(matrix), code, format, layout, split); },
        py::arg("matrix"), py::arg("code"), py::arg("format"), py::arg("layout"),
        py::arg("split").noconvert(),
        "The decoder ROM built from the matrix file as bchtool rom writes it.");
    m.def("_python_words", &PythonWords, py::arg("message"),
          "bchtool's message in the API's words: its options named as keywords.");
    m.def("survey", &Survey, py::arg("code"), py::arg("matrix"), py::arg("image"),
          py::arg("memory"), py::arg("threads"),
          "The survey's report as bchtool survey --json gives it, as Python objects.");
    m.def("compare", &Compare, py::arg("code"), py::arg("matrix"), py::arg("image"),
          py::arg("memory"), py::arg("strict"),
          "The comparison's status and report as bchtool compare --json gives them.");
    m.def("curve", &Curve, py::arg("code"), py::arg("matrix"), py::arg("image"), py::arg("memory"),
          py::arg("ebn0"), py::arg("p"), py::arg("per_decade"),
          "The curve's report as bchtool curve --json gives it, as Python objects.");
    m.def("simulate", &Simulate, py::arg("code"), py::arg("matrix"), py::arg("image"),
          py::arg("memory"), py::arg("p"), py::arg("ebn0"), py::arg("gaussian"), py::arg("errors"),
          py::arg("frames"), py::arg("seed"), py::arg("threads"), py::arg("confidence"),
          "The simulation's report as bchtool simulate --json gives it, as Python objects.");
    m.def("time_batch_decode", &TimeBatchDecode, py::arg("decoder"), py::arg("blocks"),
          py::arg("out"), py::arg("reports"), py::arg("runs") = 5,
          "Seconds of the C++ batch decoder over the blocks into out and reports, best of "
          "`runs`.");
    m.def(
        "batch_path",
        [] { return std::string(linearcode::BatchPathName(linearcode::ChosenBatchPath())); },
        "The batch decoders' instruction path on this processor.");
}
