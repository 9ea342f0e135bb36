#pragma once

#include <QString>

#include "console/shell/event_subscription.h"
#include "service/idl/base_obj_interfaces.h"
#include "service/idl/clipboard_interfaces.h"
#include "service/idl/meter_interfaces.h"

namespace shell {

// Receivers of a device object's, a unit's and the clipboard's events. Each handler runs on
// the GUI thread: inside the call when the service fires there, through the queue otherwise.
// The event objects are made and destroyed on the GUI thread; the source and the handler
// outlive them. Close (or the destructor) cuts the link, so that no handler runs afterwards,
// then unadvises. The constructors throw ServiceError when the source refuses the sink.

class BaseObjEventHandler {
  public:
    virtual ~BaseObjEventHandler() = default;

    virtual void QualityChanged(eQuality /*newQuality*/) {}

    virtual void DataChanged(ePropertyOrd /*propertyOrd*/) {}

    virtual void DirtyChanged(bool /*dirty*/) {}
};

class BaseObjEvents {
  public:
    BaseObjEvents(IQVXBaseObj& object, BaseObjEventHandler& handler);
    // A meter fires the device objects' events without being one.
    BaseObjEvents(IQVXMeter& meter, BaseObjEventHandler& handler);

    void Close() { m_subscription.Close(); }

  private:
    class Sink;

    EventSubscription m_subscription;
};

class UnitEventHandler {
  public:
    virtual ~UnitEventHandler() = default;

    virtual void QualityChanged(eQuality /*newQuality*/) {}

    virtual void DataChanged(ePropertyOrd /*propertyOrd*/) {}

    virtual void AsyncUpdate(const QString& /*message*/, int /*percent*/) {}

    virtual void AsyncFinish(int /*code*/) {}

    virtual void AsyncError(int /*number*/, const QString& /*message*/) {}

    virtual void AsyncSysResult(int /*checkNo*/, int /*passFail*/, const QString& /*message*/) {}
};

class UnitEvents {
  public:
    UnitEvents(IQVXBaseObj& unit, UnitEventHandler& handler);

    void Close() { m_subscription.Close(); }

  private:
    class Sink;

    EventSubscription m_subscription;
};

class ClipBoardEventHandler {
  public:
    virtual ~ClipBoardEventHandler() = default;

    virtual void ClipboardChanged() {}
};

class ClipBoardEvents {
  public:
    ClipBoardEvents(IQVXClipBoard& clipboard, ClipBoardEventHandler& handler);

    void Close() { m_subscription.Close(); }

  private:
    class Sink;

    EventSubscription m_subscription;
};

}  // namespace shell
