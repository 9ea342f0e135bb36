/*
 * Keeps a process-wide registry of live objects in two maps that mirror each other. Add and Remove
 * change both under one lock, while Contains and FindByDispatch look up by pointer value alone.
 */
#include "service/model/live_objects.h"

namespace core {

LiveObjects::Registry& LiveObjects::Instance() {
    // Never destroyed: objects released during exit may still leave it.
    static Registry* const registry = new Registry;
    return *registry;
}

void LiveObjects::Add(CQVXBaseObj* object, IDispatch* dispatch) {
    Registry& registry = Instance();
    std::lock_guard lock(registry.mutex);
    registry.byObject[object] = dispatch;
    registry.byDispatch[dispatch] = object;
}

void LiveObjects::Remove(CQVXBaseObj* object) {
    Registry& registry = Instance();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.byObject.find(object);
    if (it == registry.byObject.end()) {
        return;
    }
    // The reverse entry goes first, since its key is read through the iterator that the next erase
    // invalidates.
    registry.byDispatch.erase(it->second);
    registry.byObject.erase(it);
}

bool LiveObjects::Contains(const CQVXBaseObj* object) {
    if (object == nullptr) {
        return false;
    }
    Registry& registry = Instance();
    std::lock_guard lock(registry.mutex);
    // Only the address is hashed and compared, so even a dangling pointer can be asked about.
    return registry.byObject.contains(object);
}

CQVXBaseObj* LiveObjects::FindByDispatch(const IDispatch* dispatch) {
    if (dispatch == nullptr) {
        return nullptr;
    }
    Registry& registry = Instance();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.byDispatch.find(dispatch);
    return it == registry.byDispatch.end() ? nullptr : it->second;
}

}  // namespace core
