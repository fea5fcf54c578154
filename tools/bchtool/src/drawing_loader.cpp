// Loading the drawing module beside the executable, and writing its pictures.
//
// The module's name comes from the build (BCHTOOL_DRAWING_MODULE); its directory is that of
// /proc/self/exe, so bchtool finds it wherever the build tree or an installation put the pair.
// The module stays loaded for the rest of the process: the QGuiApplication it creates lives
// until exit.
#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "bchtool/drawing.h"
#include "command.h"
#include "matrixdecoder/io_error.h"
#include "matrixdecoder/output_file.h"

namespace bchtool {

#if BCHTOOL_DRAWING

const DrawingFunctions& LoadDrawing() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw UsageError("cannot find the drawing module: /proc/self/exe: " + error.message());
    }
    const std::filesystem::path module = executable.parent_path() / BCHTOOL_DRAWING_MODULE;
    if (!std::filesystem::exists(module, error)) {
        throw UsageError("no picture can be drawn: the drawing module " + module.string() +
                         " is missing");
    }
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw UsageError(std::string("cannot load the drawing module: ") + ::dlerror());
    }
    const auto entry = reinterpret_cast<DrawingEntryPoint>(::dlsym(handle, kDrawingEntryPointName));
    if (entry == nullptr) {
        throw UsageError("cannot load the drawing module: " + module.string() + " has no " +
                         kDrawingEntryPointName);
    }
    return *entry();
}

#else

const DrawingFunctions& LoadDrawing() {
    throw UsageError(
        "no picture can be drawn: this bchtool was built without drawing (BCH_DRAWING=OFF)");
}

#endif

void WriteAgreementMap(const DrawingFunctions& drawing, const std::string& fileName,
                       const analysis::AgreementGrid& grid, const std::string& title,
                       const matrixdecoder::OutputOptions& output) {
    matrixdecoder::RequireFileName(fileName, "agreement map");
    std::string png;
    try {
        png = drawing.agreementMapPng(grid, title);
    } catch (const std::runtime_error& e) {
        throw matrixdecoder::IoError(fileName, e.what());
    }
    matrixdecoder::OutputOptions options = output;
    options.purpose = "agreement map";
    matrixdecoder::ReplaceFile(fileName, png, options);
}

}  // namespace bchtool
