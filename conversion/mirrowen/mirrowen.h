#pragma once

// libmirrowen.so: converts site documents and folders of single-object files into XML settings
// documents. Load it by file name (dlopen) and look the functions up by name. Texts are UTF-16;
// where a length is given the text is exactly that many characters, otherwise it ends at its NUL.
// The calls may come from any thread; they run one at a time.

#include <cstdint>

extern "C" {

// Converts the site document sourcePath (".qfs" in any letter case: the older format) into the
// XML document outputPath (none when outputLength is 0), logging to logPath when the low byte
// of logFlag is set and a log path is given (otherwise an earlier call's log is appended to).
// False when the document cannot be opened or the output cannot be written; an earlier output
// is then left as it was. unused is never read.
bool ConvertDocument(const char16_t* sourcePath,
                     std::uint32_t unused,
                     const char16_t* outputPath,
                     std::uint32_t outputLength,
                     const char16_t* logPath,
                     std::uint32_t logLength,
                     std::uint32_t logFlag);

// Converts each object file ("*.Q*") of sourceFolder into its "<name>_imp.C…" settings file in
// destinationFolder. False for a folder text under 3 characters, a folder that cannot be read or
// one without object files. The unused words are never read.
bool ConvertObjects(const char16_t* sourceFolder,
                    std::uint32_t unused1,
                    const char16_t* destinationFolder,
                    std::uint32_t unused2,
                    const char16_t* logPath,
                    std::uint32_t logLength,
                    std::uint32_t logFlag);

// Always false; it has no other effect.
bool ValidateDocument(const char16_t* outputPath,
                      std::uint32_t outputLength,
                      const char16_t* logPath,
                      std::uint32_t logLength,
                      std::uint32_t logFlag);
}
