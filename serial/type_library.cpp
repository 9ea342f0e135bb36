/*
 * Builds what registration writes and what the server can create from one table of classes, so a
 * class added to CoClasses appears in both with the same CLSID. Registration uses the names and
 * ids and derives the ProgIDs from them; Classes uses the ids and the makers. The interface list
 * is separate and kept by hand, so a new class's interfaces must be added there too.
 */
#include "serial/type_library.h"

#include <string>
#include <string_view>

#include "serial/baud_rate.h"
#include "serial/com_port.h"
#include "serial/controller.h"
#include "serial/controller_packet.h"
#include "serial/image_interfaces.h"
#include "serial/serial_interfaces.h"
#include "serial/serial_object.h"

namespace serial {

namespace {

struct CoClass {
    // A view of a string literal, so it stays valid after the table it came from is gone.
    std::string_view name;
    CLSID clsid;
    com::ClassObjectMaker makeClassObject;
};

// Builds a fresh table on each call, which lets Classes move the makers out without emptying them
// for a later call.
std::vector<CoClass> CoClasses() {
    return {
        {"QVXBaudRate", CLSID_QVXBaudRate, com::FactoryOf<QVXBaudRate>()},
        {"QVXComPort", CLSID_QVXComPort, com::FactoryOf<QVXComPort>()},
        {"QVXSerial", CLSID_QVXSerial, com::FactoryOf<QVXSerial>()},
        {"QVXControllerCommand",
         CLSID_QVXControllerCommand,
         com::FactoryOf<QVXControllerCommand>()},
        {"QVXControllerCmdResponse",
         CLSID_QVXControllerCmdResponse,
         com::FactoryOf<QVXControllerCmdResponse>()},
        {"QVXControllerUserKey",
         CLSID_QVXControllerUserKey,
         com::FactoryOf<QVXControllerUserKey>()},
        {"QVXControllerPacket", CLSID_QVXControllerPacket, com::FactoryOf<QVXControllerPacket>()},
        {"QVXController", CLSID_QVXController, com::FactoryOf<QVXController>()},
    };
}

// The id comes from the interface type but the name is typed by hand: nothing checks that the two
// belong together.
template <typename I>
com::InterfaceRegistration Described(std::string name) {
    return {I::kIid, std::move(name)};
}

}  // namespace

// Fills the fixed part first, event interfaces included, and leaves `classes` empty for the loop
// below to append in table order.
com::ServerRegistration Registration() {
    com::ServerRegistration registration{
        .appId = kAppId,
        .appIdName = "Pellitor",
        .libraryFileName = "libpellitor.so",
        .typeLibId = kTypeLibId,
        .typeLibVersion = "1.0",
        .typeLibDescription = "Pellitor 1.0 Type Library",
        .interfaces =
            {
                Described<IQVXBaudRate>("IQVXBaudRate"),
                Described<IQVXComPort>("IQVXComPort"),
                Described<IQVXSerial>("IQVXSerial"),
                Described<_IQVXSerialEvents>("_IQVXSerialEvents"),
                Described<IQVXControllerCommand>("IQVXControllerCommand"),
                Described<_IQVXControllerCommandEvents>("_IQVXControllerCommandEvents"),
                Described<IQVXControllerCmdResponse>("IQVXControllerCmdResponse"),
                Described<_IQVXControllerCmdResponseEvents>("_IQVXControllerCmdResponseEvents"),
                Described<IQVXControllerUserKey>("IQVXControllerUserKey"),
                Described<_IQVXControllerUserKeyEvents>("_IQVXControllerUserKeyEvents"),
                Described<IQVXControllerPacket>("IQVXControllerPacket"),
                Described<_IQVXControllerPacketEvents>("_IQVXControllerPacketEvents"),
                Described<IQVXController>("IQVXController"),
                Described<_IQVXControllerEvents>("_IQVXControllerEvents"),
            },
        .classes = {},
    };
    for (const CoClass& coClass : CoClasses()) {
        // A std::string is needed because the concatenations below don't accept a string_view.
        // QVXSerial gives a versioned ProgID ending in "QVXSerial.1" and the description
        // "QVXSerial Object".
        const std::string name(coClass.name);
        registration.classes.push_back({.clsid = coClass.clsid,
                                        .versionedProgId = "Pellitor." + name + ".1",
                                        .versionIndependentProgId = "Pellitor." + name,
                                        .description = name + " Object",
                                        .threadingModel = "apartment"});
    }
    return registration;
}

std::vector<com::InprocServer::Class> Classes() {
    std::vector<com::InprocServer::Class> classes;
    // The reference is non-const so that the maker can really be moved; through a const one
    // std::move would copy. The temporary table lives until the loop ends.
    for (CoClass& coClass : CoClasses()) {
        classes.push_back({coClass.clsid, std::move(coClass.makeClassObject)});
    }
    return classes;
}

}  // namespace serial
