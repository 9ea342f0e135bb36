#include "service/objects/object_kinds.h"

#include <mutex>

#include "service/objects/output.h"
#include "service/objects/unit_children.h"

namespace {

// A child of class `Channel`, told the unit type, with the caller's reference.
template <typename Channel>
UnitChildObject MakeChild(eObjectType unitType) {
    com::ComPtr<Channel> object = Channel::CreateObject();
    if (!object) {
        return {};
    }
    {
        CQVXBaseObj::Guard guard(*object);
        object->SetVariant(unitType);
    }
    UnitChildObject made;
    made.child = object.Get();
    made.reference = com::QueryAs<IUnknown>(object->GetDispatch().Get());
    return made;
}

}  // namespace

void RegisterObjectKinds(UnitKinds& kinds) {
    kinds.Register(UnitChildKind::Output, MakeChild<CCOMQVXOutput>);
}

void RegisterServerObjectKinds() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterObjectKinds(*UnitKinds::Server()); });
}
