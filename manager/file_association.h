#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "manager/desktop_association.h"
#include "manager/outcome.h"
#include "platform/log/logger.h"
#include "platform/registry/registry.h"

namespace manager {

// The site-document type that an activated release's console opens.
inline constexpr std::string_view kSiteDocumentClass = "Tessaryn Dovrance Site Document";
inline constexpr std::string_view kSiteDocumentDescription = "Dovrance Console Site Document";

// Tells the desktop that file associations changed.
using AssociationNotifier = std::function<void()>;

// A document extension associated with a program, in the registry (the five keys under
// HKEY_CLASSES_ROOT, each a default value) and on the desktop (DesktopAssociation).
class FileAssociation {
  public:
    // `logger` receives what could not be removed.
    FileAssociation(platform::registry::Registry registry,
                    DesktopAssociation desktop,
                    AssociationNotifier notifier,
                    const platform::log::Logger& logger);

    // Writes, as one change of the hive (all or nothing):
    //   <extension>                        = class name
    //   <class name>                       = description
    //   <class name>\DefaultIcon           = program path "," icon index
    //   <class name>\Shell\Open            = "&Open"
    //   <class name>\Shell\Open\Command    = "\"" program path "\" \"%1\""
    // then the desktop's files; then notifies when `notify` is set. The failure of either
    // write is returned with its reason.
    Outcome RegisterFileAssociation(std::string_view extension,
                                    std::string_view className,
                                    std::string_view description,
                                    const std::filesystem::path& program,
                                    int iconIndex,
                                    bool notify);

    // Deletes the extension's key and the class key with everything below them, and the
    // desktop's files; then notifies when `notify` is set. What cannot be deleted is passed
    // over (and logged).
    void UnregisterFileAssociation(std::string_view extension,
                                   std::string_view className,
                                   bool notify);

  private:
    platform::registry::Registry m_registry;
    DesktopAssociation m_desktop;
    AssociationNotifier m_notifier;
    const platform::log::Logger& m_logger;
};

}  // namespace manager
