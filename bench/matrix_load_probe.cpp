// Loads a matrix file and prints the outcome with the process's peak resident memory, so that
// bench/matrix_memory.sh can show the reader's memory stays flat however long a line is.
#include <sys/resource.h>

#include <cstdio>

#include "files/io_error.h"
#include "matrixdecoder/parity_matrix.h"

namespace {

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MATRIX-FILE\n", argv[0]);
        return 2;
    }
    const long before = PeakKiB();
    matrixdecoder::ParityMatrix matrix;
    try {
        matrixdecoder::LoadParityMatrix(argv[1], matrix);
        std::printf("read; ");
    } catch (const files::IoError& e) {
        std::printf("refused (%s); ", e.what());
    }
    std::printf("peak memory %ld KiB before, %ld KiB after\n", before, PeakKiB());
    return 0;
}
