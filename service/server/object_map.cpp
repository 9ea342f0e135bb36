/*
 * Builds the table of class IDs and the functions that make a class object for a given module. The
 * functions wrap a real factory in a HeldClassObject, so that references to the class object
 * beyond the first count as module locks, which InProcessServer::EndRun looks at before it
 * destroys a run. The factories differ in what they hand to a new object: sites get clock, engine,
 * clipboard, soft dictionary and version text, device objects get the clipboard, the clipboard
 * singleton gets the module itself, and the rest need nothing. Makers that capture the module by
 * reference must not run after it is gone.
 */
#include "service/server/object_map.h"

#include <memory>
#include <string>

#include "platform/com/class_factory.h"
#include "service/engine/protocol.h"
#include "service/idl/clipboard_interfaces.h"
#include "service/idl/listener_interfaces.h"
#include "service/idl/meter_interfaces.h"
#include "service/module/clip_board.h"
#include "service/objects/dictionary_objects.h"
#include "service/objects/expansion_audio.h"
#include "service/objects/expansion_ref.h"
#include "service/objects/fader.h"
#include "service/objects/filter.h"
#include "service/objects/gating_group.h"
#include "service/objects/gpio.h"
#include "service/objects/input.h"
#include "service/objects/listener.h"
#include "service/objects/macro.h"
#include "service/objects/matrix.h"
#include "service/objects/meter.h"
#include "service/objects/mic.h"
#include "service/objects/object_kinds.h"
#include "service/objects/output.h"
#include "service/objects/phone_book.h"
#include "service/objects/preset.h"
#include "service/objects/proc_block.h"
#include "service/objects/signal_generator.h"
#include "service/objects/site.h"
#include "service/objects/site_ref_sel.h"
#include "service/objects/site_values.h"
#include "service/objects/telco_rx.h"
#include "service/objects/telco_tx.h"
#include "service/objects/timed_events.h"
#include "service/objects/unit_obj.h"
#include "service/objects/virtual_ref.h"
#include "service/objects/web_designer.h"

namespace server {

namespace {

// The class object a client is handed: it keeps the module, and so the run of the service, alive
// while the client holds it. Every reference beyond the one its registration holds locks the
// module as LockServer does; the class objects make their objects with the module's clipboard
// and soft dictionary, which go with the module.
class HeldClassObject final : public com::ClassObject<IClassFactory> {
    using Base = com::ClassObject<IClassFactory>;

  public:
    // The inner factory does the making and is kept for as long as this object lives; this class
    // adds only the counting of locks around it.
    explicit HeldClassObject(com::ComPtr<IClassFactory> factory) : m_factory(std::move(factory)) {}

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        return m_factory->CreateInstance(outer, iid, object);
    }

    HRESULT LockServer(BOOL lock) override { return m_factory->LockServer(lock); }

    // The count stays one above the locks taken: the first reference (the creator's, then the
    // registration's) takes none, and the last Release gives none back.
    ULONG AddRef() override {
        // The decision rests on the count this call returned, not on a second read that another
        // thread could have changed. Going from 1 to 2 locks the module and 2 to 3 locks it again,
        // so a count of 3 stands for two locks.
        const ULONG count = Base::AddRef();
        if (count > 1) {
            com::ThisModule().Lock();
        }
        return count;
    }

    ULONG Release() override {
        // At zero the object may already be destroyed, so only the local count is used from here
        // on. Going from 2 to 1 gives back the lock that AddRef took going from 1 to 2; going from
        // 1 to 0 has none to give back.
        const ULONG count = Base::Release();
        if (count != 0) {
            com::ThisModule().Unlock();
        }
        return count;
    }

  private:
    com::ComPtr<IClassFactory> m_factory;
};

// Makes the inner factory from the arguments, then the wrapper around it. Class objects built
// through this helper therefore take part in the lock counting without any code in the factory
// itself.
template <typename Factory, typename... Args>
com::ComPtr<IUnknown> MakeClassObject(Args&&... args) {
    return com::ComPtr<IUnknown>(com::Make<HeldClassObject>(
        com::ComPtr<IClassFactory>(com::Make<Factory>(std::forward<Args>(args)...))));
}

com::ComPtr<IUnknown> SiteClassObject(CExeModule& module, platform::sync::Clock& clock) {
    // Units make their children from the server's kinds, so they are known before any site.
    RegisterServerObjectKinds();
    // Clipboard and version text are fetched once, when the class object is built; the soft
    // dictionary is asked for each time this maker runs. Module and clock are held by reference,
    // so both must still exist then.
    return MakeClassObject<com::ClassFactory<CCOMQVXSite>>(
        [clipboard = module.Clipboard(), version = module.VersionText(), &module, &clock] {
            SiteOptions options;
            options.clock = &clock;
            // The parameter hides the captured clock: the engine runs on the clock its caller
            // passes in, and this inner function captures nothing.
            options.engineFactory = [](platform::sync::Clock& clock) {
                return std::make_unique<CQVXProtocol>(clock);
            };
            options.clipboard = clipboard;
            options.softDict = module.SoftDict();
            options.versionText = version;
            return CCOMQVXSite::Create(std::move(options));
        });
}

// A device object made on its own, outside any site, sharing the module's clipboard.
template <typename Class>
com::ComPtr<IUnknown> DeviceClassObject(CExeModule& module) {
    // Done here as well as for sites, so that a device class does not depend on the site's entry
    // having been used first.
    RegisterServerObjectKinds();
    return MakeClassObject<com::ClassFactory<Class>>([clipboard = module.Clipboard()] {
        com::ComPtr<Class> object = Class::CreateObject();
        if (object) {
            // The object's guard is held while the clipboard is set and let go before the object
            // is returned. A failed creation skips this and returns the null pointer.
            CQVXBaseObj::Guard guard(*object);
            object->SetClipboard(clipboard);
        }
        return object;
    });
}

com::ComPtr<IUnknown> MeterClassObject(CExeModule&) {
    return MakeClassObject<com::ClassFactory<CCOMQVXMeter>>([] { return CCOMQVXMeter::Create(); });
}

com::ComPtr<IUnknown> PageModifierClassObject(CExeModule&) {
    return MakeClassObject<com::ClassFactory<CCOMQVXPageModifier>>();
}

com::ComPtr<IUnknown> ListenerClassObject(CExeModule&) {
    return MakeClassObject<com::SingletonClassFactory<CCOMQVXListener>>();
}

// A class whose objects need nothing of the module.
template <typename Class>
com::ComPtr<IUnknown> PlainClassObject(CExeModule&) {
    return MakeClassObject<com::ClassFactory<Class>>();
}

com::ComPtr<IUnknown> ClipboardClassObject(CExeModule& module) {
    // The module's clipboard is read when the maker runs, not when the class object is built, so
    // the module has to be alive at that point.
    return MakeClassObject<com::SingletonClassFactory<CCOMQVXClipBoard>>([&module] {
        return std::make_unique<com::GlobalObject<CCOMQVXClipBoard>>(module.Clipboard(), &module);
    });
}

}  // namespace

// Only the site's entry captures `clock`. The caller owns the vector and must keep it while a span
// over it, such as InProcessOptions::objectMap, is in use.
std::vector<ObjectMapEntry> ServiceObjectMap(platform::sync::Clock& clock) {
    return {
        ObjectMapEntry{CLSID_kwQVXSite,
                       [&clock](CExeModule& module) { return SiteClassObject(module, clock); }},
        ObjectMapEntry{CLSID_kwQVXUnitObj, DeviceClassObject<CCOMQVXUnitObj>},
        ObjectMapEntry{CLSID_kwQVXClipBoard, ClipboardClassObject},
        ObjectMapEntry{CLSID_kwQVXListener, ListenerClassObject},
        ObjectMapEntry{CLSID_kwQVXMeter, MeterClassObject},
        ObjectMapEntry{CLSID_kwQVXOutput, DeviceClassObject<CCOMQVXOutput>},
        ObjectMapEntry{CLSID_kwQVXInput, DeviceClassObject<CCOMQVXInput>},
        ObjectMapEntry{CLSID_kwQVXMIC, DeviceClassObject<CCOMQVXMIC>},
        ObjectMapEntry{CLSID_kwQVXFilter, DeviceClassObject<CCOMQVXFilter>},
        ObjectMapEntry{CLSID_kwQVXGPIO, DeviceClassObject<CCOMQVXGPIO>},
        ObjectMapEntry{CLSID_kwQVXTimedEvents, DeviceClassObject<CCOMQVXTimedEvents>},
        ObjectMapEntry{CLSID_kwQVXMacro, DeviceClassObject<CCOMQVXMacro>},
        ObjectMapEntry{CLSID_kwQVXPreset, DeviceClassObject<CCOMQVXPreset>},
        ObjectMapEntry{CLSID_kwQVXDictionary, PlainClassObject<CCOMQVXDictionary>},
        ObjectMapEntry{CLSID_kwQVXCmdDesc, PlainClassObject<CCOMQVXCmdDesc>},
        ObjectMapEntry{CLSID_kwQVXArgDesc, PlainClassObject<CCOMQVXArgDesc>},
        ObjectMapEntry{CLSID_kwQVXFader, DeviceClassObject<CCOMQVXFader>},
        ObjectMapEntry{CLSID_kwQVXProcBlock, DeviceClassObject<CCOMQVXProcBlock>},
        ObjectMapEntry{CLSID_kwQVXVirtualRef, DeviceClassObject<CCOMQVXVirtualRef>},
        ObjectMapEntry{CLSID_kwQVXSignalGenerator, DeviceClassObject<CCOMQVXSignalGenerator>},
        ObjectMapEntry{CLSID_kwQVXGatingGroup, DeviceClassObject<CCOMQVXGatingGroup>},
        ObjectMapEntry{CLSID_kwQVXSiteValues, DeviceClassObject<CCOMQVXSiteValues>},
        ObjectMapEntry{CLSID_kwQVXWebDesigner, DeviceClassObject<CCOMQVXWebDesigner>},
        ObjectMapEntry{CLSID_kwQVXPageModifier, PageModifierClassObject},
        ObjectMapEntry{CLSID_kwQVXTelcoRX, DeviceClassObject<CCOMQVXTelcoRX>},
        ObjectMapEntry{CLSID_kwQVXTelcoTX, DeviceClassObject<CCOMQVXTelcoTX>},
        ObjectMapEntry{CLSID_kwQVXPhoneBook, DeviceClassObject<CCOMQVXPhoneBook>},
        ObjectMapEntry{CLSID_kwQVXEAudioChannel, DeviceClassObject<CCOMQVXEAudioChannel>},
        ObjectMapEntry{CLSID_kwQVXERefChannel, DeviceClassObject<CCOMQVXERefChannel>},
        ObjectMapEntry{CLSID_kwQVXSiteRefSel, DeviceClassObject<CCOMQVXSiteRefSel>},
        ObjectMapEntry{CLSID_kwQVXMatrix, DeviceClassObject<CCOMQVXMatrix>},
    };
}

std::span<const ObjectMapEntry> ServiceObjectMap() {
    // Built on the first call and kept until the program ends, so the returned span stays valid
    // for callers that store it. C++ makes the initialisation of a local static thread-safe.
    static const std::vector<ObjectMapEntry> kObjectMap =
        ServiceObjectMap(platform::sync::RealClock());
    return kObjectMap;
}

}  // namespace server
