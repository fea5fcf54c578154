// Ways to make a code: from a generator polynomial, as an odd-weight-column SECDED code, by the
// name of a preset, or from a code name (`bch-32-21`, `poly:0x769,31,+parity`) that picks either.
//
//   const LinearCode bench = MakeCode("bch-32-21");
//   const LinearCode same = MakeCode("poly:0x769,31,+parity");   // bit for bit the same matrix
//
// A cyclic code of length N with generator g(x) of degree m: the code blocks are the multiples of
// g(x) of degree below N, coefficient x^e at index N - 1 - e, so the data (the k = N - m highest
// coefficients) sits at indices 0..k-1 and the checks at k..N-1. The column of x^e is x^e mod
// g(x), its x^(m-1) coefficient in row 1: the check columns x^(m-1)..x^0 are the identity, and
// the data columns hold the remainders a systematic encoder appends. Extended by an even-parity
// bit (index N, position 1), row m + 1 is added and H kept systematic: it is the all-ones row plus
// every other row, so the column of x^e gets 1 + weight(x^e mod g) modulo 2 there and the parity
// column is the last unit column. For g = 0x769, N = 31 this is the bench's reference matrix.
//
// Hsiao codes (odd-weight-column SECDED): r check rows, k data columns at indices 0..k-1 taken
// from the columns of weight 3 in the lexicographic order of their row sets ({1,2,3}, {1,2,4},
// ...), then of weight 5, 7, ..., followed by the r unit columns at indices k..k+r-1, row 1's
// first. Every column has odd weight and no two are equal, so the distance is 4.
//
// Presets, from those public constructions: bch-32-21 (the bench's code; its decoder ROM keeps the
// bench's five-bit position field, where poly:0x769,31,+parity, the same matrix, has the six bits
// that read every position), hamming-7-4 (g = 0xB), hamming-8-4 (its extension), golay-23-12
// (g = 0xC75), golay-24-12 (its extension), bch-15-7 (g = 0x1D1), bch-63-51 (g = 0x1539),
// hsiao-22-16, hsiao-39-32, hsiao-72-64, and the wide ones: hsiao-137-128, hsiao-266-256 and the
// double-error-correcting BCH codes bch-127-113 (g = 0x4377), bch-255-239 (g = 0x16F63),
// bch-511-493 (g = 0x495C9) and bch-1023-1003 (g = 0x101877), each g(x) = m1(x) m3(x), the
// minimal polynomials of alpha and alpha^3 for the primitive polynomials x^7 + x^3 + 1, 0x11D,
// 0x211 and 0x409.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "linearcode/linear_code.h"

namespace linearcode {

// Throws CodeError unless g has a constant term and degree 1..N-1, divides x^N - 1, and the code
// fits the core (n <= 1024, r <= 24). The code is named by the text that picks it (`poly:...`).
LinearCode MakeCyclicCode(std::uint32_t generator, int length, bool extended);

// Throws CodeError when fewer than k odd-weight columns of weight 3 or more exist in r rows.
LinearCode MakeHsiaoCode(int checks, int dataBits);

std::vector<std::string> PresetNames();

// A preset by its name. Throws CodeError naming the presets on an unknown name.
LinearCode MakePreset(std::string_view name);

// A preset name, or "poly:G,N" / "poly:G,N,+parity" with G in hexadecimal after "0x" or in
// decimal and N in decimal. Throws CodeError on anything else.
LinearCode MakeCode(std::string_view codeName);

}  // namespace linearcode
