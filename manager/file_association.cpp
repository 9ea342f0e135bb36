/*
 * Registers a document type in two places, the registry's ClassesRoot hive and the desktop's own
 * files, and takes it out of both again. Registering stops at the first failure and returns it;
 * unregistering tries everything and only logs. The optional notifier is called last in both, once
 * the changes have been made or have failed.
 */
#include "manager/file_association.h"

#include <string>
#include <utility>

namespace manager {

namespace reg = platform::registry;

namespace {

// Writes the extension's link to the class name, then the class's description, icon and open
// command. With program /opt/app and icon 2, DefaultIcon is "/opt/app,2" and the command is
// "/opt/app" "%1", both parts quoted so that paths with spaces stay single arguments.
reg::Status WriteKeys(const reg::Registry& registry,
                      std::string_view extension,
                      std::string_view className,
                      std::string_view description,
                      const std::string& program,
                      int iconIndex) {
    const std::string name(className);
    const std::pair<std::string, std::string> keys[] = {
        {std::string(extension), name},
        {name, std::string(description)},
        {name + "\\DefaultIcon", program + "," + std::to_string(iconIndex)},
        {name + "\\Shell\\Open", "&Open"},
        {name + "\\Shell\\Open\\Command", "\"" + program + "\" \"%1\""},
    };
    // The keys are written in list order, and the first one that cannot be created or set ends the
    // callback with its status.
    return registry.Change(reg::Hive::ClassesRoot, [&keys](const reg::Key& root) {
        for (const auto& [key, text] : keys) {
            const reg::Result<reg::Key> opened = root.CreateKey(key);
            if (!opened) {
                return opened.GetStatus();
            }
            if (reg::Status set = opened.Value().SetString("", text); !set) {
                return set;
            }
        }
        return reg::Status();
    });
}

}  // namespace

FileAssociation::FileAssociation(reg::Registry registry,
                                 DesktopAssociation desktop,
                                 AssociationNotifier notifier,
                                 const platform::log::Logger& logger)
    : m_registry(std::move(registry)),
      m_desktop(std::move(desktop)),
      m_notifier(std::move(notifier)),
      m_logger(logger) {}

Outcome FileAssociation::RegisterFileAssociation(std::string_view extension,
                                                 std::string_view className,
                                                 std::string_view description,
                                                 const std::filesystem::path& program,
                                                 int iconIndex,
                                                 bool notify) {
    // The desktop's files first, removed again when anything fails, so the association is
    // written whole or not at all.
    Outcome outcome = m_desktop.Write(extension, className, description, program);
    if (outcome) {
        const reg::Status status =
            WriteKeys(m_registry, extension, className, description, program.string(), iconIndex);
        if (!status) {
            outcome = Outcome::Failure(status.Message());
        }
    }
    // The result of this clean-up is dropped so that the caller gets the first failure. Remove
    // accepts missing files, so it also works when Write failed before it created any.
    if (!outcome) {
        m_desktop.Remove(className);
    }
    // Runs after a failure as well, because files may have been written and removed again by then.
    if (notify && m_notifier) {
        m_notifier();
    }
    return outcome;
}

void FileAssociation::UnregisterFileAssociation(std::string_view extension,
                                                std::string_view className,
                                                bool notify) {
    // The extension's key goes first, then the class it names. A failure at one does not stop the
    // other.
    for (const std::string_view key : {extension, className}) {
        const reg::Status status = m_registry.DeleteKey(reg::Hive::ClassesRoot, key);
        // A key that is already gone is no cause for a warning, so unregistering twice stays quiet
        // here.
        if (!status && status.Code() != reg::Error::NotFound) {
            m_logger.Warning(status.Message());
        }
    }
    if (Outcome removed = m_desktop.Remove(className); !removed) {
        m_logger.Warning(removed.Reason());
    }
    if (notify && m_notifier) {
        m_notifier();
    }
}

}  // namespace manager
