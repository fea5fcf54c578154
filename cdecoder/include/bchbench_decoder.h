/* bchbench_decoder.h: the form of a decoder function that `bchtool compare --c-library LIB.so
 * --symbol NAME` judges against the bench's reference decoder.
 *
 * A decoder under test is a C function of this type, exported from a shared library:
 *
 *     #include <bchbench_decoder.h>
 *     int my_decoder(const uint64_t *received, uint64_t *corrected);
 *
 * A block of a code of length n is held in BCHBENCH_LANES(n) lanes of 64 bits: bit i of the
 * block is bit i % 64 of lane i / 64, and bit i is position n - i. Bit 0 is thus position n,
 * the leftmost character of the block's binary text, and bit n - 1 is position 1, the rightmost.
 * For the bench's (32,21) code one lane holds the block in its low 32 bits, numbered as the
 * bench's code blocks: position 32 is bit 0, position 1 is bit 31.
 *
 * On entry `corrected` holds a copy of `received`; the function leaves the corrected block
 * there and returns the number of positions it corrected (0 for a block it takes as a code
 * block), or BCHBENCH_UNCORRECTABLE for a block it cannot correct, which it should then leave as
 * received. Bits of the lanes above bit n - 1 are zero in `received` and are not read back from
 * `corrected`. Another result counts as a disagreement on that block.
 *
 * bchtool calls the function on all processors at once unless told `--threads 1`: a function
 * that keeps state between calls must be run so. It runs in a child process under a time limit
 * per call, so that a crash or a hang is reported with the block that caused it.
 */
#ifndef BCHBENCH_DECODER_H
#define BCHBENCH_DECODER_H

#include <stdint.h>

#define BCHBENCH_LANE_BITS 64
#define BCHBENCH_LANES(n) (((n) + BCHBENCH_LANE_BITS - 1) / BCHBENCH_LANE_BITS)
#define BCHBENCH_UNCORRECTABLE (-1)

#ifdef __cplusplus
extern "C" {
#endif

typedef int bchbench_decoder(const uint64_t* received, uint64_t* corrected);

#ifdef __cplusplus
}
#endif

#endif /* BCHBENCH_DECODER_H */
