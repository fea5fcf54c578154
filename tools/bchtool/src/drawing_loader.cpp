// Finding and loading the drawing module, and writing its pictures.
//
// The module's name comes from the build (BCHTOOL_DRAWING_MODULE). It is looked for in three
// places, first found wins: the directory of /proc/self/exe (the build tree puts the pair side by
// side), that directory's BCHTOOL_DRAWING_RELATIVE_DIR (an installed tree, "../lib/bchtool" from
// bin/, wherever the tree was installed or unpacked), and BCHTOOL_DRAWING_INSTALL_DIR (where the
// build was configured to install it). /proc/self/exe has its links resolved, so a bchtool
// reached through a link looks beside the real file. The module stays loaded for the rest of the
// process: the QGuiApplication it creates lives until exit.
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bchtool/drawing.h"
#include "command.h"
#include "files/io_error.h"
#include "files/output_file.h"

namespace bchtool {

#if BCHTOOL_DRAWING

namespace {

// The directories the module may be in, in the order they are tried, each written once.
std::vector<std::filesystem::path> DrawingModuleDirectories(
    const std::filesystem::path& executableDir) {
    std::vector<std::filesystem::path> directories;
    for (const std::filesystem::path& dir :
         {executableDir, executableDir / BCHTOOL_DRAWING_RELATIVE_DIR,
          std::filesystem::path(BCHTOOL_DRAWING_INSTALL_DIR)}) {
        const std::filesystem::path normal = dir.lexically_normal();
        if (std::find(directories.begin(), directories.end(), normal) == directories.end()) {
            directories.push_back(normal);
        }
    }
    return directories;
}

// "/a, /b and /c"
std::string JoinPlaces(const std::vector<std::filesystem::path>& places) {
    std::string text;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0) text += i + 1 == places.size() ? " and " : ", ";
        text += places[i].string();
    }
    return text;
}

}  // namespace

const DrawingFunctions& LoadDrawing() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw MissingPartError("cannot find the drawing module: /proc/self/exe: " +
                               error.message());
    }
    const std::vector<std::filesystem::path> places =
        DrawingModuleDirectories(executable.parent_path());
    std::filesystem::path module;
    for (const std::filesystem::path& dir : places) {
        if (std::filesystem::exists(dir / BCHTOOL_DRAWING_MODULE, error)) {
            module = dir / BCHTOOL_DRAWING_MODULE;
            break;
        }
    }
    if (module.empty()) {
        throw MissingPartError(std::string("no picture can be drawn: the drawing module ") +
                               BCHTOOL_DRAWING_MODULE + " is missing (looked in " +
                               JoinPlaces(places) + ")");
    }
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw MissingPartError(std::string("cannot load the drawing module: ") + ::dlerror());
    }
    const auto entry = reinterpret_cast<DrawingEntryPoint>(::dlsym(handle, kDrawingEntryPointName));
    if (entry == nullptr) {
        throw MissingPartError("cannot load the drawing module: " + module.string() + " has no " +
                               kDrawingEntryPointName);
    }
    return *entry();
}

#else

const DrawingFunctions& LoadDrawing() {
    throw MissingPartError(
        "no picture can be drawn: this bchtool was built without drawing (BCH_DRAWING=OFF)");
}

#endif

void WriteAgreementMap(const DrawingFunctions& drawing, const std::string& fileName,
                       const analysis::AgreementGrid& grid, const std::string& title,
                       const files::OutputOptions& output) {
    files::RequireFileName(fileName, "agreement map");
    std::string png;
    try {
        png = drawing.agreementMapPng(grid, title);
    } catch (const std::runtime_error& e) {
        throw files::IoError(fileName, e.what());
    }
    files::OutputOptions options = output;
    options.purpose = "agreement map";
    files::ReplaceFile(fileName, png, options);
}

}  // namespace bchtool
