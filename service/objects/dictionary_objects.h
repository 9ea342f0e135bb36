#pragma once

#include <cstdint>
#include <mutex>

#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "service/codec/cmd_table.h"
#include "service/idl/dictionary_interfaces.h"

// The command table as clients see it, per device type: the dictionary (kwQVXDictionary), one
// command (kwQVXCmdDesc) and one argument of a command (kwQVXArgDesc). They hold a few numbers
// and read the immutable table on every call; device types other than 1, 2, 3, 10, 13 and 16
// read the generic arrays. Any thread: the numbers are kept under each object's own lock, and
// an object passed in (a previous command or argument) is called outside it.

class CCOMQVXDictionary : public com::Object<com::DispatchImpl<IQVXDictionary>,
                                             com::SupportErrorInfoImpl<IQVXDictionary>> {
  public:
    static constexpr short kCommandCount = 194;

    HRESULT get_CommandCount(short* value) override;
    HRESULT get_FirstCommand(IQVXCmdDesc** value) override;
    HRESULT get_NextCommand(IQVXCmdDesc* cmd, IQVXCmdDesc** value) override;
    HRESULT get_CommandByID(short cmdId, IQVXCmdDesc** value) override;
    HRESULT get_CommandByName(const BSTR& name, IQVXCmdDesc** value) override;
    HRESULT get_TypeID(short* value) override;
    HRESULT put_TypeID(short value) override;
    HRESULT get_IncrementCommand(IQVXCmdDesc* prev, VARIANT_BOOL* value) override;
    HRESULT get_GroupToString(short group, BSTR* value) override;
    HRESULT get_StringToGroup(const BSTR& group, short* value) override;
    HRESULT get_ChannelToString(short group, short channel, BSTR* value) override;
    HRESULT get_StringToChannel(short group, const BSTR& channel, short* value) override;

  private:
    short TypeID() const;
    HRESULT Error(HRESULT hr, std::u16string_view text);

    mutable std::mutex m_lock;
    short m_typeId = 1;
};

class CCOMQVXCmdDesc
    : public com::Object<com::DispatchImpl<IQVXCmdDesc>, com::SupportErrorInfoImpl<IQVXCmdDesc>> {
  public:
    // A description of command `commandId` of device type `typeId`, handed out with one reference.
    static HRESULT Create(short typeId, short commandId, IQVXCmdDesc** value);

    HRESULT get_ArgumentCount(short* value) override;
    HRESULT get_Description(BSTR* value) override;
    HRESULT get_CommandID(short* value) override;
    HRESULT put_CommandID(short value) override;
    HRESULT get_CommandName(BSTR* value) override;
    HRESULT get_TypeID(short* value) override;
    HRESULT put_TypeID(short value) override;
    HRESULT get_FirstArgument(IQVXArgDesc** value) override;
    HRESULT get_Argument(short index, IQVXArgDesc** value) override;
    HRESULT get_NextArgument(IQVXArgDesc* arg, IQVXArgDesc** value) override;
    HRESULT get_HasChannelGroupValue(VARIANT_BOOL* value) override;
    HRESULT get_CanBeInMacro(VARIANT_BOOL* value) override;
    HRESULT get_CanBeInPreset(VARIANT_BOOL* value) override;
    HRESULT get_ConstGroup(VARIANT_BOOL* value) override;
    HRESULT get_GroupValue(short* value) override;
    HRESULT get_CanBeInGPIO(VARIANT_BOOL* value) override;
    HRESULT get_IncrementArgument(IQVXArgDesc* prev, VARIANT_BOOL* value) override;

  private:
    struct State {
        short typeId = 1;
        short commandId = 1;
    };

    State Get() const;
    HRESULT Error(HRESULT hr, std::u16string_view text);
    template <typename Read>
    HRESULT GetFlag(VARIANT_BOOL* value, Read read);

    mutable std::mutex m_lock;
    State m_state;
};

class CCOMQVXArgDesc
    : public com::Object<com::DispatchImpl<IQVXArgDesc>, com::SupportErrorInfoImpl<IQVXArgDesc>> {
  public:
    // A description of argument `index` of a command of a device type, with one reference.
    static HRESULT Create(short typeId, short commandId, short index, IQVXArgDesc** value);

    HRESULT get_ArgumentType(short* value) override;
    HRESULT get_Description(VARIANT_BOOL isStatusPin, BSTR* value) override;
    HRESULT get_Min(double* value) override;
    HRESULT get_Max(double* value) override;
    HRESULT get_Name(BSTR* value) override;
    HRESULT get_Size(short* value) override;
    HRESULT get_CommandID(short* value) override;
    HRESULT put_CommandID(short value) override;
    HRESULT get_Index(short* value) override;
    HRESULT put_Index(short value) override;
    HRESULT get_PossibleValues(VARIANT_BOOL isStatusPin, BSTR* value) override;
    HRESULT get_DefaultValue(BSTR* value) override;
    HRESULT get_Dependency(short* value) override;
    HRESULT get_PossiblesByDependency(const BSTR& depVal, BSTR* value) override;
    HRESULT get_TypeID(short* value) override;
    HRESULT put_TypeID(short value) override;

  private:
    struct State {
        short typeId = 1;
        short commandId = 1;
        short index = 0;
    };

    State Get() const;
    // The argument entry of the state (an empty one where the device type has none).
    static const ArgDictEntry& Entry(const State& state);
    // On/off arguments shown as the state of a status pin.
    static bool IsStatusPinArg(const State& state, VARIANT_BOOL isStatusPin);

    mutable std::mutex m_lock;
    State m_state;
};
