#include "platform/registry/hive.h"

namespace platform::registry {

std::string_view HiveName(Hive hive) {
    switch (hive) {
        case Hive::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case Hive::CurrentUser:
            return "HKEY_CURRENT_USER";
        case Hive::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
    }
    return {};
}

std::string_view HiveFileName(Hive hive) {
    switch (hive) {
        case Hive::ClassesRoot:
            return "HKCR.reg";
        case Hive::CurrentUser:
            return "HKCU.reg";
        case Hive::LocalMachine:
            return "HKLM.reg";
    }
    return {};
}

}  // namespace platform::registry
