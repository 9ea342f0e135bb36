#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "service/idl/object_types.h"

class CQVXBaseObj;
class CQVXBinPacket;

// The channel and control kinds a unit holds, in the order the unit creates them.
enum class UnitChildKind : std::uint8_t {
    SignalGenerator,
    TimedEvents,
    PhoneBook,
    ExpansionAudio,
    ExpansionRef,
    Macro,
    Preset,
    ProcBlock,
    Mic,
    Input,
    TelcoRx,
    TelcoTx,
    Output,
    Fader,
    VirtualRef,
    GatingGroup,
    Gpio,
    Matrix,
};

inline constexpr std::size_t kUnitChildKinds = 18;

// What the unit asks of its children beyond the base object. Each channel and control class
// implements the members that concern its kind; the others keep these defaults. Called with the
// unit's tree lock held.
class CQVXUnitChild {
  public:
    virtual ~CQVXUnitChild() = default;

    virtual CQVXBaseObj& BaseObject() = 0;
    // The kind's own dual interface (IQVXOutput and so on), with a reference.
    virtual HRESULT QueryKindInterface(void** value) = 0;

    // The name ChildLookup shows and sets.
    virtual std::u16string GetChildName() = 0;
    virtual HRESULT SetChildName(std::u16string_view name) = 0;

    // The meter of a given type (null when there is none).
    virtual com::ComPtr<IDispatch> GetChildMeter(std::int32_t /*meterType*/) { return {}; }

    // Expansion-bus audio: its channel (1 to 12), and which half of channels 1-24 the next name
    // access means (0 for 1-12, 1 for 13-24).
    virtual void SetChannel(std::int32_t /*channel*/) {}

    virtual void SelectHalf(int /*half*/) {}

    // Presets and macros. A listening preset takes a packet the unit's objects send while it
    // records (taken: moved out); Execute runs the stored packets as if the unit reported them.
    virtual bool CapturePacket(std::unique_ptr<CQVXBinPacket>& /*packet*/) { return false; }

    virtual void AppendPacket(const CQVXBinPacket& /*packet*/) {}

    virtual HRESULT Execute() { return S_OK; }

    // Whether the preset holds data for a group and channel it listens to: a put on an object
    // it does not capture cannot be recorded.
    virtual bool Captures(eGroup /*group*/, std::int32_t /*channel*/) { return true; }

    // Expansion-bus reference: its source group and a new source (false when refused).
    virtual std::int32_t GetOutputRefGroup() { return 0; }

    virtual bool SetOutputRef(std::int32_t /*channel*/, std::int32_t /*group*/) { return false; }

    // Matrix: inputs and outputs by slot, then the crosspoints.
    virtual void AddInput(eGroup /*group*/, std::int32_t /*channel*/, std::int32_t /*slot*/) {}

    virtual void AddOutput(eGroup /*group*/, std::int32_t /*channel*/, std::int32_t /*slot*/) {}

    virtual void BuildCrosspoints() {}

    // GPIO: its number of control-pin ports.
    virtual void SetPortCount(std::int32_t /*ports*/) {}
};

// A child as its factory makes it: the caller's reference, and the object behind it (alive while
// the reference is held).
struct UnitChildObject {
    com::ComPtr<IUnknown> reference;
    CQVXUnitChild* child = nullptr;
};

// A new child of a kind: initialised (type name, object type, defaults) and told the unit type.
// An empty object when it cannot be made.
using UnitChildFactory = std::function<UnitChildObject(eObjectType unitType)>;

// Which channel and control classes exist. Each class registers its factory once it is built;
// until then units have no children of that kind. Read by units while they create their
// children; filled before (not thread-safe against concurrent registration).
class UnitKinds {
  public:
    void Register(UnitChildKind kind, UnitChildFactory factory);
    const UnitChildFactory* Find(UnitChildKind kind) const;

    // The classes of this server, filled by the module at start.
    static std::shared_ptr<UnitKinds> Server();

  private:
    std::array<UnitChildFactory, kUnitChildKinds> m_factories;
};

// The kind whose children a group addresses (M microphones, L line inputs, O outputs, ...);
// none for I, which names microphones and line inputs, and for groups without children.
std::optional<UnitChildKind> KindOfGroup(std::int32_t group);
