/*
 * Supplies display texts: a name for an object type from a small table, and a file's version, each
 * with a fixed fallback text when nothing is found.
 */
#include "service/core/service_texts.h"

#include <array>
#include <utility>

#include "platform/version/file_version.h"

namespace core {

namespace {

// The names for 50 to 55 repeat displayName in the unit model table, so both must change together.
constexpr std::array<std::pair<std::int32_t, std::string_view>, 7> kTypeNames{{
    {22, "QVX Unit"},
    {50, "Dovrance Merq"},
    {51, "Dovrance Jyr"},
    {52, "Dovrance Plux"},
    {53, "Dovrance QZ"},
    {54, "Dovrance Sarn"},
    {55, "Dovrance Mork"},
}};

}  // namespace

std::string_view UnitTypeName(std::int32_t objectType) {
    for (const auto& [type, name] : kTypeNames) {
        if (type == objectType) {
            return name;
        }
    }
    return "Unknown Type";
}

std::string ReadVersionText(const std::filesystem::path& file) {
    const auto version = platform::version::ReadFileVersion(file);
    return version ? version->Text() : std::string(kNoVersion);
}

}  // namespace core
