/*
 * Stores one factory for each kind of unit child and translates group numbers into kinds. A caller
 * holding a group goes through KindOfGroup and then Find, and either step can come back empty.
 */
#include "service/objects/unit_children.h"

void UnitKinds::Register(UnitChildKind kind, UnitChildFactory factory) {
    // Registering a kind again replaces its former factory.
    m_factories[static_cast<std::size_t>(kind)] = std::move(factory);
}

const UnitChildFactory* UnitKinds::Find(UnitChildKind kind) const {
    const UnitChildFactory& factory = m_factories[static_cast<std::size_t>(kind)];
    // The pointer refers to the stored entry, so a later Register of that kind also changes what
    // its holder sees.
    return factory ? &factory : nullptr;
}

std::shared_ptr<UnitKinds> UnitKinds::Server() {
    // Created on the first call and shared by all callers; the language makes this initialization
    // thread-safe.
    static const std::shared_ptr<UnitKinds> kinds = std::make_shared<UnitKinds>();
    return kinds;
}

namespace {

struct GroupKind {
    eGroup group;
    UnitChildKind kind;
};

constexpr GroupKind kGroupKinds[] = {
    {grp_O, UnitChildKind::Output},
    {grp_G, UnitChildKind::GatingGroup},
    {grp_P, UnitChildKind::ProcBlock},
    {grp_A, UnitChildKind::ExpansionRef},
    {grp_F, UnitChildKind::Fader},
    {grp_S, UnitChildKind::Preset},
    {grp_C, UnitChildKind::Macro},
    {grp_TELCOTX, UnitChildKind::TelcoTx},
    {grp_TELCORX, UnitChildKind::TelcoRx},
    {grp_V, UnitChildKind::VirtualRef},
    {grp_M, UnitChildKind::Mic},
    {grp_L, UnitChildKind::Input},
    {grp_X, UnitChildKind::Matrix},
    {grp_B, UnitChildKind::PhoneBook},
    {grp_Q, UnitChildKind::TimedEvents},
    {grp_GPIO, UnitChildKind::Gpio},
    {grp_E, UnitChildKind::ExpansionAudio},
};

}  // namespace

std::optional<UnitChildKind> KindOfGroup(std::int32_t group) {
    for (const GroupKind& row : kGroupKinds) {
        if (row.group == group) {
            return row.kind;
        }
    }
    return std::nullopt;
}
