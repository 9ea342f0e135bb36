#pragma once

#include <mutex>
#include <unordered_map>

#include "platform/com/dispatch.h"

class CQVXBaseObj;

namespace core {

// The device objects alive in the process, by their base part and by their dispatch interface.
// Pointers that clients hand in are vetted here before anything is read through them: a
// pointer that is not registered is refused without being touched. Device objects register in
// their constructor and leave in their destructor. Process-wide, as the memory probe it stands
// in for; thread-safe.
class LiveObjects {
  public:
    static void Add(CQVXBaseObj* object, IDispatch* dispatch);
    static void Remove(CQVXBaseObj* object);

    // True for the base part of a live device object; false for null or anything else.
    static bool Contains(const CQVXBaseObj* object);

    // The base part of the live device object whose dispatch interface is `dispatch`; null for
    // any other pointer. The caller keeps the object alive (it holds the reference it passed).
    static CQVXBaseObj* FindByDispatch(const IDispatch* dispatch);

  private:
    struct Registry {
        std::mutex mutex;
        std::unordered_map<const CQVXBaseObj*, const IDispatch*> byObject;
        std::unordered_map<const IDispatch*, CQVXBaseObj*> byDispatch;
    };

    static Registry& Instance();
};

}  // namespace core
