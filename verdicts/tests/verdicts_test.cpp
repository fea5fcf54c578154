// The verdicts without a command line: the pieces of every report (exact numbers of any width,
// the document's first keys, the origin of the decoder under test), and a comparison of another
// code's decoders from its matrix file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "judged/code_option.h"
#include "judged/decoder_option.h"
#include "linearcode/code_presets.h"
#include "temp_dir.h"
#include "verdicts/code_comparison.h"
#include "verdicts/json.h"

namespace verdicts {
namespace {

using nlohmann::ordered_json;

std::vector<std::string> KeysOf(const ordered_json& json) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    return keys;
}

TEST(ReportTest, ADocumentStartsWithTheToolAndHoldsCountsBeyond64BitsExactly) {
    const ordered_json count = ExactNumber(analysis::Count(1) << 72);
    ASSERT_TRUE(count.is_binary());
    const auto& digits = count.get_binary();
    EXPECT_EQ(std::string(digits.begin(), digits.end()), "4722366482869645213696");

    const ordered_json document = Document({{"matrix", "m.txt"}, {"blocks", count}});
    EXPECT_EQ(KeysOf(document),
              (std::vector<std::string>{"tool", "version", "schema", "matrix", "blocks"}));
    EXPECT_EQ(document["tool"], "bchtool");
    EXPECT_EQ(document["schema"], kJsonSchema);
}

TEST(ReportTest, TheOriginOfAnImageFollowsTheMatrixAndNoneLeavesTheReportAsItIs) {
    const ordered_json report = {{"matrix", "m.txt"}, {"total", 1}};
    judged::DecoderOption matrixRom;
    EXPECT_EQ(WithOrigin(report, matrixRom, "m.txt"), report);

    judged::DecoderOption image;
    image.NameRom("rom.hex");
    const ordered_json with = WithOrigin(report, image, "m.txt");
    EXPECT_EQ(KeysOf(with), (std::vector<std::string>{"matrix", "decoderUnderTest", "total"}));
    EXPECT_EQ(with["decoderUnderTest"]["origin"], "rom-image");
    EXPECT_EQ(with["decoderUnderTest"]["syndromeFrom"], "m.txt");
    // A report without a matrix gets it at the end.
    EXPECT_EQ(KeysOf(WithOrigin({{"total", 1}}, image, "m.txt")),
              (std::vector<std::string>{"total", "decoderUnderTest"}));
}

class CodeComparisonTest : public TempDirTest {};

TEST_F(CodeComparisonTest, TheCodesOwnMatrixAgreesEverywhereAndASwappedPairDoesNot) {
    const linearcode::LinearCode hamming = linearcode::MakePreset("hamming-7-4");
    std::vector<std::string> rows;
    for (int row = 1; row <= hamming.matrix().checks(); ++row)
        rows.push_back(linearcode::RowText(hamming.matrix(), row));
    const auto compare = [&](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        const std::string file = Write("m.txt", text);
        judged::CodeOption code(std::string("hamming-7-4"));
        code.Read(0, file);
        const judged::DecoderOption decoder;
        const auto comparison = CompareCode({code, decoder, file, 0, 1u << 30, 1});
        return std::pair{comparison->passes(true), ToJson(*comparison, file)};
    };

    const auto [agrees, json] = compare(rows);
    EXPECT_TRUE(agrees);
    EXPECT_EQ(json["total"]["blocks"].get_binary().size(), 3u);  // "128"
    EXPECT_EQ(json["byReferenceResult"].size(), 3u);  // no error, one corrected, uncorrectable
    EXPECT_EQ(json["byReferenceResult"][2]["name"], "uncorrectable");

    // Two columns swapped: the matrix checks another code, and its ROM miscorrects single errors.
    for (std::string& row : rows) std::swap(row[0], row[1]);
    const auto [swappedAgrees, swapped] = compare(rows);
    EXPECT_FALSE(swappedAgrees);
    EXPECT_GT(swapped["singleErrors"]["disagreeing"].get<int>(), 0);
    EXPECT_FALSE(swapped["verdict"]["everyDisagreementForced"]);
}

}  // namespace
}  // namespace verdicts
