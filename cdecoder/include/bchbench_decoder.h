/* bchbench_decoder.h, version 2: the form of a decoder function that `bchtool compare --c-library
 * LIB.so --symbol NAME` judges against the bench's reference decoder.
 *
 * A decoder under test is a C function defined with BCHBENCH_DECODER and exported from a shared
 * library:
 *
 *     #include <bchbench_decoder.h>
 *
 *     BCHBENCH_DECODER(my_decoder) {
 *         ...  reads received[], leaves the corrected block in corrected[]
 *         return 0;
 *     }
 *
 * BCHBENCH_DECODER(name) is the head of the definition of `int name(const uint64_t *received,
 * uint64_t *corrected)`, exported with C linkage, and it defines beside the function the marker
 * bchbench_decoder_version_<name>, a const uint32_t that holds BCHBENCH_DECODER_VERSION, exported
 * too. A compiled library keeps nothing else of this header: bchtool reads the marker to know that
 * the function numbers its bits as this version does, and refuses a function without it. Use the
 * macro once for each function, where it is defined; a declaration elsewhere is the plain
 * prototype.
 *
 * A block of a code of length n is held in BCHBENCH_LANES(n) lanes of 64 bits: position p is bit
 * (p - 1) % 64 of lane (p - 1) / 64. A block's integer is thus the one its text reads: position 1,
 * the rightmost character of the block's binary text, is bit 0, and position n, the leftmost, is
 * bit n - 1. For the bench's (32,21) code one lane holds the block in its low 32 bits, position 32
 * (the first data bit) in bit 31 and position 1 (the parity bit) in bit 0, as the window's
 * hexadecimal twin, bchtool and pager receivers write it: the POCSAG idle word is 0x7A89C197.
 *
 * On entry `corrected` holds a copy of `received`; the function leaves the corrected block
 * there and returns the number of positions it corrected (0 for a block it takes as a code
 * block), or BCHBENCH_UNCORRECTABLE for a block it cannot correct, which it should then leave as
 * received. Bits of the lanes above position n are zero in `received` and are not read back from
 * `corrected`. Another result counts as a disagreement on that block.
 *
 * bchtool calls the function on all processors at once unless told `--threads 1`: a function
 * that keeps state between calls must be run so. It runs in a child process under a time limit
 * per call, so that a crash or a hang is reported with the block that caused it.
 *
 * Version 1 of this header had no marker and numbered the bits the other way round, bit i being
 * position n - i; bchtool judges such a library with `--c-order index`.
 */
#ifndef BCHBENCH_DECODER_H
#define BCHBENCH_DECODER_H

#include <stdint.h>

#define BCHBENCH_DECODER_VERSION 2
/* The marker's name is this prefix followed by the function's. */
#define BCHBENCH_MARKER_PREFIX "bchbench_decoder_version_"
#define BCHBENCH_LANE_BITS 64
#define BCHBENCH_LANES(n) (((n) + BCHBENCH_LANE_BITS - 1) / BCHBENCH_LANE_BITS)
#define BCHBENCH_UNCORRECTABLE (-1)

#ifdef __cplusplus
#define BCHBENCH_LINKAGE extern "C"
#define BCHBENCH_DEFINITION extern "C"
#else
#define BCHBENCH_LINKAGE extern
#define BCHBENCH_DEFINITION
#endif
/* Exported even from a library built with -fvisibility=hidden. */
#define BCHBENCH_EXPORT __attribute__((visibility("default")))

#define BCHBENCH_DECODER(name)                                                                \
    BCHBENCH_LINKAGE BCHBENCH_EXPORT const uint32_t bchbench_decoder_version_##name;          \
    BCHBENCH_DEFINITION BCHBENCH_EXPORT const uint32_t bchbench_decoder_version_##name =      \
        BCHBENCH_DECODER_VERSION;                                                             \
    BCHBENCH_LINKAGE BCHBENCH_EXPORT int name(const uint64_t* received, uint64_t* corrected); \
    BCHBENCH_LINKAGE BCHBENCH_EXPORT int name(const uint64_t* received, uint64_t* corrected)

#ifdef __cplusplus
extern "C" {
#endif

typedef int bchbench_decoder(const uint64_t* received, uint64_t* corrected);

#ifdef __cplusplus
}
#endif

#endif /* BCHBENCH_DECODER_H */
