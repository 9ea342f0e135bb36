/*
 * Describes the COM classes and interfaces of this library once, in a single server object, and
 * lets the exported functions hand their calls to it. The server holds two tables: one with what
 * is written at registration, one with the factory that makes the objects of each class id.
 */
#include "dictionary/cmd_dictionary.h"
#include "dictionary/cmd_editor.h"
#include "dictionary/command_objects.h"
#include "platform/com/inproc_server.h"

// libcantorel.so: the four entry points of the in-process server; everything else is hidden.
namespace {

// Builds the registration entry of one class. "Cantorel.FilterCmd" with the name "FilterCmd" gives
// the versioned id "Cantorel.FilterCmd.1", the version-independent id "Cantorel.FilterCmd" and the
// title "FilterCmd Object".
com::ClassRegistration Class(const CLSID& clsid,
                             const std::string& progIdBase,
                             const std::string& name) {
    return {clsid, progIdBase + ".1", progIdBase, name + " Object", "apartment"};
}

// The static is built on the first call from whichever entry point comes first, and C++ makes that
// initialisation happen once even with several threads. A new class has to be added both to the
// classes and to the factories below: the first list alone would register a class id that has no
// factory here.
com::InprocServer& Server() {
    static com::InprocServer server(
        com::ServerRegistration{
            .appId = kCantorelTypeLib,
            .appIdName = "Cantorel",
            .libraryFileName = "libcantorel.so",
            .typeLibId = kCantorelTypeLib,
            .typeLibVersion = "1.0",
            .typeLibDescription = "Cantorel 1.0 Type Library",
            .interfaces = {{ICmdDictionary::kIid, "ICmdDictionary"},
                           {_ICmdDictionaryEvents::kIid, "_ICmdDictionaryEvents"},
                           {ICmdEditor::kIid, "ICmdEditor"},
                           {_ICmdEditorEvents::kIid, "_ICmdEditorEvents"},
                           {IFilterCmd::kIid, "IFilterCmd"},
                           {IMatrixCmd::kIid, "IMatrixCmd"},
                           {IRefSelCmd::kIid, "IRefSelCmd"},
                           {IMeterCmd::kIid, "IMeterCmd"},
                           {IRefSetCmd::kIid, "IRefSetCmd"},
                           {IERefCmd::kIid, "IERefCmd"},
                           {IMMaxCmd::kIid, "IMMaxCmd"},
                           {ILMOCmd::kIid, "ILMOCmd"}},
            .classes = {Class(kCmdDictionaryClass, "Cantorel.CmdDictionary", "CmdDictionary"),
                        Class(kCmdEditorClass, "Cantorel.CmdEditor", "CmdEditor"),
                        Class(kFilterCmdClass, "Cantorel.FilterCmd", "FilterCmd"),
                        Class(kMatrixCmdClass, "Cantorel.MatrixCmd", "MatrixCmd"),
                        Class(kRefSelCmdClass, "Cantorel.RefSelCmd", "RefSelCmd"),
                        Class(kMeterCmdClass, "Cantorel.MeterCmd", "MeterCmd"),
                        Class(kRefSetCmdClass, "Cantorel.RefSetCmd", "RefSetCmd"),
                        Class(kERefCmdClass, "Cantorel.ERefCmd", "ERefCmd"),
                        Class(kMMaxCmdClass, "CommandDictionary.MMaxCmd", "MMaxCmd"),
                        Class(kLMOCmdClass, "CommandDictionary.LMOCmd", "LMOCmd")},
        },
        {{kCmdDictionaryClass, com::FactoryOf<dict::CCmdDictionary>()},
         {kCmdEditorClass, com::FactoryOf<dict::CCmdEditor>()},
         {kFilterCmdClass, com::FactoryOf<dict::CFilterCmd>()},
         {kMatrixCmdClass, com::FactoryOf<dict::CMatrixCmd>()},
         {kRefSelCmdClass, com::FactoryOf<dict::CRefSelCmd>()},
         {kMeterCmdClass, com::FactoryOf<dict::CMeterCmd>()},
         {kRefSetCmdClass, com::FactoryOf<dict::CRefSetCmd>()},
         {kERefCmdClass, com::FactoryOf<dict::CERefCmd>()},
         {kMMaxCmdClass, com::FactoryOf<dict::CMMaxCmd>()},
         {kLMOCmdClass, com::FactoryOf<dict::CLMOCmd>()}});
    return server;
}

}  // namespace

// The C linkage keeps the exported name unmangled, so a loader can find it by its plain name, and
// the attribute keeps it visible when the library is built with hidden symbols.
extern "C" [[gnu::visibility("default")]] HRESULT DllGetClassObject(const CLSID& clsid,
                                                                    const IID& iid,
                                                                    void** object) {
    return Server().GetClassObject(clsid, iid, object);
}

// Answered by the same server object that hands out the class objects, so both work from one
// state.
extern "C" [[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return Server().CanUnloadNow();
}

extern "C" [[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return Server().RegisterServer();
}

// Works from the same registration data as DllRegisterServer.
extern "C" [[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return Server().UnregisterServer();
}
