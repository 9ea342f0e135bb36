#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "conversion/log/conversion_log.h"
#include "conversion/settings/site_settings.h"

// The converter's state while the library is loaded: the settings document every conversion
// writes into, the conversion log, and one mutex that lets one export run at a time. The
// members take the exports' arguments as they come (UTF-16 texts, lengths, the log flag), catch
// every exception and log it when a log is open; nothing leaves them.
namespace mirrowen {

class MirrowenModule {
  public:
    // Builds the service's command table and registers its object kinds (once per process).
    // versionText is written in each log's header.
    explicit MirrowenModule(std::string versionText);

    // Converts the site document at source (NUL-terminated; ".qfs" in any case: the older
    // format) into the settings document "SiteSettings" at output (outputLength characters; none:
    // no XML written). False, with the output left as it was, when source cannot be opened or the
    // output cannot be written. Nothing is written beside the source.
    bool ConvertDocument(const char16_t* source,
                         const char16_t* output,
                         std::uint32_t outputLength,
                         const char16_t* logPath,
                         std::uint32_t logLength,
                         std::uint32_t logFlag);

    // Converts each object file ("*.Q*") of sourceFolder into its "_imp" settings file in
    // destinationFolder (both NUL-terminated). False for a folder text under 3 characters, a
    // folder that cannot be listed or holds no object file; a file that cannot be opened is
    // logged and passed over.
    bool ConvertObjects(const char16_t* sourceFolder,
                        const char16_t* destinationFolder,
                        const char16_t* logPath,
                        std::uint32_t logLength,
                        std::uint32_t logFlag);

    // Always false: the converter has no document check.
    static bool ValidateDocument() { return false; }

  private:
    // Opens the log when the flag's low byte, the path and its length all ask for it.
    void OpenLog(const char16_t* logPath, std::uint32_t logLength, std::uint32_t logFlag);
    bool ConvertDocumentLocked(const std::filesystem::path& source,
                               const std::filesystem::path& output);
    bool ConvertObjectsLocked(const std::filesystem::path& sourceFolder,
                              const std::filesystem::path& destinationFolder);
    void ConvertObjectFile(const std::filesystem::path& file,
                           const std::filesystem::path& destinationFolder);
    // Runs call alone under the module's mutex; anything it throws becomes the error line
    // "Conversion failed." of what, and false.
    template <typename Call>
    bool Guarded(std::u16string_view what, Call call);

    std::string m_versionText;
    std::mutex m_mutex;
    Settings::CSiteSettings m_root;
    conversion::ConversionLog m_log;
};

}  // namespace mirrowen
