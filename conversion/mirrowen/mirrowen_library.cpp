/*
 * Exports the library's three C functions. The two converters pass their arguments, without the
 * unused words, to one shared module and turn an exception into false; the third needs no module
 * object.
 */
#include <optional>
#include <string>

#include "conversion/mirrowen/mirrowen.h"
#include "conversion/mirrowen/mirrowen_module.h"
#include "platform/com/inproc_server.h"
#include "platform/version/file_version.h"

namespace {

// Made on the first call, named after this library's own file and its version note.
mirrowen::MirrowenModule& Module() {
    // A local static is made once even if several threads make the first call together; the others
    // wait. If making it throws, the next call tries again.
    static mirrowen::MirrowenModule module([] {
        const std::optional<platform::version::FileVersion> version =
            platform::version::ReadFileVersion(com::ThisBinaryPath());
        return version ? version->Text() : std::string("0.0.0.0");
    }());
    return module;
}

}  // namespace

// The C linkage keeps the plain name that a lookup by name needs, and the visibility keeps it
// exported in a build that hides symbols by default. The name says nothing of the parameters, so a
// changed list would not be noticed when loading.
extern "C" [[gnu::visibility("default")]] bool ConvertDocument(const char16_t* sourcePath,
                                                               std::uint32_t /*unused*/,
                                                               const char16_t* outputPath,
                                                               std::uint32_t outputLength,
                                                               const char16_t* logPath,
                                                               std::uint32_t logLength,
                                                               std::uint32_t logFlag) {
    // Module() is called inside the try, so a failure to make the module also ends as false and
    // does not leave through the C interface.
    try {
        return Module().ConvertDocument(
            sourcePath, outputPath, outputLength, logPath, logLength, logFlag);
    } catch (...) {
        return false;
    }
}

extern "C" [[gnu::visibility("default")]] bool ConvertObjects(const char16_t* sourceFolder,
                                                              std::uint32_t /*unused1*/,
                                                              const char16_t* destinationFolder,
                                                              std::uint32_t /*unused2*/,
                                                              const char16_t* logPath,
                                                              std::uint32_t logLength,
                                                              std::uint32_t logFlag) {
    try {
        return Module().ConvertObjects(
            sourceFolder, destinationFolder, logPath, logLength, logFlag);
    } catch (...) {
        return false;
    }
}

extern "C" [[gnu::visibility("default")]] bool ValidateDocument(const char16_t* /*outputPath*/,
                                                                std::uint32_t /*outputLength*/,
                                                                const char16_t* /*logPath*/,
                                                                std::uint32_t /*logLength*/,
                                                                std::uint32_t /*logFlag*/) {
    // A static call, so it neither makes the module nor reads the version.
    return mirrowen::MirrowenModule::ValidateDocument();
}
