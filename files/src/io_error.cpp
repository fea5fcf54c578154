/*
 * Joins file name and reason into one text before the base class is constructed, so what() returns
 * the complete message, and reports a missing file name through the same exception type.
 */
#include "files/io_error.h"

namespace files {
namespace {

std::string Describe(const std::string& fileName, const std::string& reason) {
    if (fileName.empty()) return reason;
    std::string message = "File \"";
    message.append(fileName).append("\": ").append(reason);
    return message;
}

}  // namespace

IoError::IoError(const std::string& fileName, const std::string& reason)
    : std::runtime_error(Describe(fileName, reason)) {}

void RequireFileName(const std::string& fileName, const std::string& purpose) {
    if (fileName.empty()) throw IoError("", "No file name is set for the " + purpose);
}

}  // namespace files
