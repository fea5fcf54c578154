// SHA-256 (FIPS 180-4) of a byte string, as 64 lower-case hexadecimal digits: the content digest
// by which the shards of one sweep recognise their matrix, code and decoder.
#pragma once

#include <string>
#include <string_view>

namespace shards {

std::string Sha256Hex(std::string_view bytes);

// The digest of a file's contents; throws files::IoError when it cannot be read.
std::string Sha256OfFile(const std::string& fileName);

}  // namespace shards
