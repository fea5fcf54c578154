"""A decoder written in Python, judged by its table: compare and survey with decoder=f."""

import numpy as np
import pytest

import bchbench
from conftest import BENCH_MATRIX, EXAMPLES


@pytest.fixture(scope="module")
def golay(tmp_path_factory):
    """The (24,12) Golay code and a matrix file of its parity check: 2^24 blocks, every one
    checked in a few seconds."""
    code = bchbench.Code.preset("golay-24-12")
    path = tmp_path_factory.mktemp("golay") / "golay.txt"
    path.write_text("".join("".join(map(str, row)) + "\n" for row in code.parity_check))
    return code, path


def table_decoder(code, wrong_syndrome=None):
    """A vectorised decoder of the code in numpy: its reference's table, read by syndrome, with
    the entry of `wrong_syndrome` toggling position 1 beside what it should."""
    reference = bchbench.reference_decoder(code)
    h = code.parity_check.astype(np.uint32)
    # The syndrome of bit j (position j + 1), row 1 the top bit: the column of position j + 1.
    weights = (h * (1 << np.arange(code.r - 1, -1, -1, dtype=np.uint32))[:, None]).sum(axis=0)
    count = 1 << code.r
    # A block of each syndrome, the first that has it; the reference's answers there are its
    # table.
    candidates = np.arange(1 << min(code.n, code.r + 8), dtype=np.uint32)
    syndromes, first = np.unique(code.syndrome(candidates), return_index=True)
    assert len(syndromes) == count
    corrected, found = reference.decode(candidates[first])
    toggles, reports = np.zeros(count, np.uint32), np.zeros(count, np.uint8)
    toggles[syndromes], reports[syndromes] = corrected ^ candidates[first], found
    if wrong_syndrome is not None:
        toggles[wrong_syndrome] ^= 1

    def decode(blocks):
        syndromes = np.zeros(blocks.shape, np.uint32)
        for j in range(code.n):
            syndromes ^= ((blocks >> np.uint32(j)) & np.uint32(1)) * weights[j]
        return blocks ^ toggles[syndromes], reports[syndromes]

    return decode


def test_a_decoder_equal_to_the_reference_agrees_everywhere(golay):
    code, matrix = golay
    decode = table_decoder(code)
    verdict = bchbench.compare(matrix, code, decoder=decode)
    assert verdict.status == 0
    assert verdict["verdict"] == {"disagreeingBlocks": 0, "disagreeingSyndromes": []}
    assert verdict["total"]["agree"] == 2**24
    judged = verdict["decoderUnderTest"]
    assert judged == {"origin": "python-function", "function": "table_decoder.<locals>.decode",
                      "judgedBy": "its table, checked on every block", "tableBlocks": 4096,
                      "checkedBlocks": 2**24, "equalToItsTable": True}
    survey = bchbench.survey(matrix, code, decoder=decode)
    assert survey.status == 0
    assert all(row["underTest"] == row["reference"] for row in survey["byWeight"])
    # The reference's counts are bchtool's own, as survey --code prints them; the table's are
    # counted the same way, so a table equal to the reference's gives the same numbers.
    assert [row["reference"] for row in survey["byWeight"]] == \
        [row["reference"] for row in bchbench.survey(matrix, code)["byWeight"]]


def test_one_wrong_syndrome_is_found_exactly(golay):
    code, matrix = golay
    wrong = code.syndrome(1 << 5)  # a single error at position 6, which the reference corrects
    verdict = bchbench.compare(matrix, code, decoder=table_decoder(code, wrong))
    assert verdict.status == 1
    # Every block of that syndrome, and no other: 2^k blocks.
    assert verdict["verdict"]["disagreeingBlocks"] == 2**12 == verdict["total"]["disagree"]
    [entry] = verdict["verdict"]["disagreeingSyndromes"]
    assert entry["syndrome"] == wrong and code.syndrome(entry["block"]) == wrong
    assert entry["testToggles"] == sorted(set(entry["referenceToggles"]) ^ {1}, reverse=True)
    assert entry["testResult"] == entry["referenceResult"]
    survey = bchbench.survey(matrix, code, decoder=table_decoder(code, wrong))
    # The one pattern of weight 1 it no longer corrects, miscorrected into a block one position
    # off; the syndrome's other patterns (weight 7 and up) were never corrected.
    one = survey["byWeight"][1]
    assert one["underTest"]["corrected"] == 23 and one["underTest"]["miscorrected"] == 1
    assert all(row["underTest"] == row["reference"] for row in survey["byWeight"][2:4])


def test_a_decoder_that_is_no_function_of_its_syndrome_is_shown_by_a_block():
    # On the bench's code: the reference decoder, except on one block, which it leaves alone.
    reference = bchbench.reference_decoder()
    odd = 0xABCDE

    def decode(blocks):
        corrected, reports = reference.decode(blocks)
        at = blocks == odd
        corrected[at], reports[at] = blocks[at], 0
        return corrected, reports

    for verdict in (bchbench.compare(BENCH_MATRIX, decoder=decode),
                    bchbench.survey(BENCH_MATRIX, decoder=decode)):
        assert verdict.status == 1 and set(verdict) == {"matrix", "decoderUnderTest"}
        judged = verdict["decoderUnderTest"]
        assert not judged["equalToItsTable"] and judged["checkedBlocks"] == odd + 1
        example = judged["counterexample"]
        assert int(example["received"], 2) == odd == int(example["functionCorrected"], 2)
        assert example["functionResult"] == 0
        want, report = reference.decode_block(odd)
        assert (int(example["tableCorrected"], 2), example["tableResult"]) == (want, report)
        read_with = int(example["tableReadWith"], 2)
        assert read_with != odd and reference.code.syndrome(read_with) == \
            reference.code.syndrome(odd)


def test_longer_codes_are_checked_on_a_sample_of_each_weight(tmp_path):
    code = bchbench.Code.preset("hsiao-72-64")
    reference = bchbench.reference_decoder(code)
    matrix = tmp_path / "hsiao.txt"
    matrix.write_text("".join("".join(map(str, row)) + "\n" for row in code.parity_check))
    verdict = bchbench.compare(matrix, code, decoder=reference.decode, samples=50, seed=3)
    judged = verdict["decoderUnderTest"]
    assert verdict.status == 0 and judged["sample"] == {"blocksPerWeight": 50, "seed": 3}
    assert judged["checkedBlocks"] == 50 * 73 and judged["tableBlocks"] == 256


@pytest.mark.parametrize(
    "decoder, kind, error",
    [
        ("not a function", TypeError, "decoder is a function"),
        (lambda blocks: blocks, ValueError, r"returns \(corrected, reports\)"),
        (lambda blocks: (blocks[:-1], np.zeros(len(blocks), np.uint8)), ValueError, "shape"),
        (lambda blocks: (blocks, np.full(len(blocks), 4)), ValueError, "reports 0 to 3"),
        (lambda blocks: (blocks.astype(float), np.zeros(len(blocks))), ValueError, "integer"),
    ],
)
def test_a_decoder_must_answer_as_a_decoder_does(decoder, kind, error):
    with pytest.raises(kind, match=error):
        bchbench.compare(BENCH_MATRIX, decoder=decoder)


def test_a_decoder_and_a_rom_image_are_not_given_together(tmp_path):
    with pytest.raises(ValueError, match="not both"):
        bchbench.survey(BENCH_MATRIX, decoder=bchbench.reference_decoder().decode,
                        rom=tmp_path / "rom.bin")


def test_a_decoder_of_three_lane_blocks_is_shown_by_a_block_of_its_top_lane(tmp_path):
    # The reference of hsiao-137-128, except that it leaves alone the blocks with positions 1 and
    # 137 both set: the sample meets one, and the counterexample is the whole 137-bit block.
    code = bchbench.Code.preset("hsiao-137-128")
    reference = bchbench.reference_decoder(code)
    matrix = tmp_path / "hsiao.txt"
    matrix.write_text("".join("".join(map(str, row)) + "\n" for row in code.parity_check))
    top = np.uint64(1) << np.uint64(136 - 128)

    def decode(blocks):
        corrected, reports = reference.decode(blocks)
        at = (blocks[:, 2] & top != 0) & (blocks[:, 0] & np.uint64(1) != 0)
        corrected[at], reports[at] = blocks[at], 0
        return corrected, reports

    verdict = bchbench.compare(matrix, code, decoder=decode, samples=50, seed=3)
    assert verdict.status == 1
    example = verdict["decoderUnderTest"]["counterexample"]
    received = int(example["received"], 2)
    assert received >> 136 == 1 and received & 1
    assert int(example["functionCorrected"], 2) == received
    want, report = reference.decode_block(received)
    assert (int(example["tableCorrected"], 2), example["tableResult"]) == (want, report)
