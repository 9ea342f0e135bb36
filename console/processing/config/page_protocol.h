#pragma once

#include <functional>

#include "service/idl/base_obj_interfaces.h"
#include "service/idl/property_ord.h"

namespace processing {

// The refresh and write rules every configuration page shares. A refresh raises the updating
// counter, so that the control changes it causes never reach the unit; a user write puts the
// value and then announces its ordinal on the object written, so that every other subscriber
// re-reads it. GUI thread.
class PageProtocol {
  public:
    // Raises the updating counter for its life.
    class Updating {
      public:
        explicit Updating(PageProtocol& protocol) : m_protocol(protocol) {
            m_protocol.SetUpdating(true);
        }

        ~Updating() { m_protocol.SetUpdating(false); }

        Updating(const Updating&) = delete;
        Updating& operator=(const Updating&) = delete;

      private:
        PageProtocol& m_protocol;
    };

    // Adds or takes one; a release without a matching raise is logged and ignored, so the
    // counter never goes below 0 and later refreshes still write nothing.
    void SetUpdating(bool enter);

    bool IsUpdating() const { return m_count > 0; }

    // A user write: nothing while updating; otherwise `put`, then `FireDataChanged(propId)` on
    // `object`. True when it wrote. Throws what `put` throws and ServiceError.
    bool Write(IQVXBaseObj& object, ePropertyOrd propId, const std::function<void()>& put) const;

  private:
    int m_count = 0;
};

}  // namespace processing
