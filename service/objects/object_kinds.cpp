/*
 * Ties the kinds of unit child to the classes that implement them, by registering one factory
 * function per kind in a UnitKinds registry. Units then make their children through the registry,
 * and each factory hands back an object that has been told the unit's type and is held by a
 * counted reference. The server's registry is filled once per process; another registry can be
 * filled directly, since it is passed in as an argument.
 */
#include "service/objects/object_kinds.h"

#include <mutex>

#include "service/objects/expansion_audio.h"
#include "service/objects/expansion_ref.h"
#include "service/objects/fader.h"
#include "service/objects/gating_group.h"
#include "service/objects/gpio.h"
#include "service/objects/input.h"
#include "service/objects/macro.h"
#include "service/objects/matrix.h"
#include "service/objects/mic.h"
#include "service/objects/output.h"
#include "service/objects/phone_book.h"
#include "service/objects/preset.h"
#include "service/objects/proc_block.h"
#include "service/objects/signal_generator.h"
#include "service/objects/telco_rx.h"
#include "service/objects/telco_tx.h"
#include "service/objects/timed_events.h"
#include "service/objects/unit_children.h"
#include "service/objects/virtual_ref.h"

namespace {

// A child of class `Channel`, told the unit type, with the caller's reference.
template <typename Channel>
UnitChildObject MakeChild(eObjectType unitType) {
    com::ComPtr<Channel> object = Channel::CreateObject();
    if (!object) {
        return {};
    }
    {
        // The inner block releases the lock again before the dispatch interface is asked for
        // below.
        CQVXBaseObj::Guard guard(*object);
        object->SetVariant(unitType);
    }
    UnitChildObject made;
    // `child` is a plain pointer. `reference` must be taken while the local ComPtr still holds the
    // object, because it alone keeps the child alive once that pointer lets go on return.
    made.child = object.Get();
    made.reference = com::QueryAs<IUnknown>(object->GetDispatch().Get());
    return made;
}

}  // namespace

void RegisterObjectKinds(UnitKinds& kinds) {
    kinds.Register(UnitChildKind::Output, MakeChild<CCOMQVXOutput>);
    kinds.Register(UnitChildKind::Input, MakeChild<CCOMQVXInput>);
    kinds.Register(UnitChildKind::Mic, MakeChild<CCOMQVXMIC>);
    kinds.Register(UnitChildKind::Gpio, MakeChild<CCOMQVXGPIO>);
    kinds.Register(UnitChildKind::TimedEvents, MakeChild<CCOMQVXTimedEvents>);
    kinds.Register(UnitChildKind::Macro, MakeChild<CCOMQVXMacro>);
    kinds.Register(UnitChildKind::Fader, MakeChild<CCOMQVXFader>);
    kinds.Register(UnitChildKind::ProcBlock, MakeChild<CCOMQVXProcBlock>);
    kinds.Register(UnitChildKind::VirtualRef, MakeChild<CCOMQVXVirtualRef>);
    kinds.Register(UnitChildKind::SignalGenerator, MakeChild<CCOMQVXSignalGenerator>);
    kinds.Register(UnitChildKind::GatingGroup, MakeChild<CCOMQVXGatingGroup>);
    kinds.Register(UnitChildKind::TelcoRx, MakeChild<CCOMQVXTelcoRX>);
    kinds.Register(UnitChildKind::TelcoTx, MakeChild<CCOMQVXTelcoTX>);
    kinds.Register(UnitChildKind::PhoneBook, MakeChild<CCOMQVXPhoneBook>);
    kinds.Register(UnitChildKind::ExpansionAudio, MakeChild<CCOMQVXEAudioChannel>);
    kinds.Register(UnitChildKind::ExpansionRef, MakeChild<CCOMQVXERefChannel>);
    kinds.Register(UnitChildKind::Matrix, MakeChild<CCOMQVXMatrix>);
    kinds.Register(UnitChildKind::Preset, MakeChild<CCOMQVXPreset>);
}

void RegisterServerObjectKinds() {
    static std::once_flag once;
    // Threads that arrive together wait until the first has finished registering.
    std::call_once(once, [] { RegisterObjectKinds(*UnitKinds::Server()); });
}
