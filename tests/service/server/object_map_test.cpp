/*
 * Compares the service's object map with a fixed list, entry by entry, after turning class ids
 * into the type library's names, and checks that each entry can create a class object.
 */
#include "service/server/object_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "service/idl/type_library.h"

namespace server {
namespace {

// An entry that the type library does not know is listed by its GUID text instead of being
// skipped. That is why one GUID stands among the expected names.
std::vector<std::string> MapNames() {
    std::vector<std::string> names;
    for (const ObjectMapEntry& entry : ServiceObjectMap()) {
        // The result is later compared with end() from another CoClasses() call, so both calls
        // must refer to the same range.
        const auto coClass = std::ranges::find_if(idl::CoClasses(), [&entry](const auto& c) {
            // The library keeps its ids as text; parsing them compares values, not spelling.
            return com::ParseGuid(c.clsid) == entry.clsid;
        });
        names.push_back(coClass == idl::CoClasses().end() ? com::FormatGuid(entry.clsid)
                                                          : std::string(coClass->name));
    }
    return names;
}

TEST(ObjectMap_Classes, AreTheBuiltClassesOfTheTypeLibrary) {
    // Order and repeats count in this comparison, so adding, moving or removing a map entry means
    // changing this list.
    EXPECT_EQ(
        MapNames(),
        (std::vector<std::string>{"kwQVXSite",        "kwQVXUnitObj",
                                  "kwQVXClipBoard",   "kwQVXListener",
                                  "kwQVXMeter",       "kwQVXOutput",
                                  "kwQVXInput",       "kwQVXMIC",
                                  "kwQVXFilter",      "kwQVXGPIO",
                                  "kwQVXTimedEvents", "kwQVXMacro",
                                  "kwQVXPreset",      "kwQVXDictionary",
                                  "kwQVXCmdDesc",     "kwQVXArgDesc",

                                  "kwQVXFader",       "kwQVXProcBlock",
                                  "kwQVXVirtualRef",  "{9CB268A4-34A5-480A-81CE-95E94BE869FE}",
                                  "kwQVXGatingGroup", "kwQVXSiteValues",
                                  "kwQVXWebDesigner", "kwQVXPageModifier",
                                  "kwQVXTelcoRX",     "kwQVXTelcoTX",
                                  "kwQVXPhoneBook",   "kwQVXEAudioChannel",
                                  "kwQVXERefChannel", "kwQVXSiteRefSel",
                                  "kwQVXMatrix"}));
    for (const ObjectMapEntry& entry : ServiceObjectMap()) {
        EXPECT_TRUE(entry.createClassObject) << com::FormatGuid(entry.clsid);
    }
}

}  // namespace
}  // namespace server
