#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

// The interface and classes of the small in-process server library the COM tests build,
// register into a temporary registry, load and use.
struct IAdder : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{5E1D7A30-7C2B-4B8E-9A41-0C6F2D9B7001}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispidAdd = 1;
    static constexpr DISPID kDispidModuleLocks = 2;
    static constexpr DISPID kDispidProcessTable = 3;
    static constexpr DISPID kDispidOrigin = 4;

    // `sum` = a + b; kErrRange with error info when the sum lies outside -1000 to 1000.
    virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
    // The lock count of the module that serves the object.
    virtual HRESULT ModuleLocks(LONG* count) = 0;
    // The address of the class table the object's module sees as the process's.
    virtual HRESULT ProcessTable(std::uint64_t* address) = 0;
    // Who made the object: "library" for the server library.
    virtual HRESULT Origin(BSTR* text) = 0;
};

inline constexpr CLSID kAdderClass = com::MakeGuid("{5E1D7A30-7C2B-4B8E-9A41-0C6F2D9B7101}");
inline constexpr CLSID kSharedAdderClass = com::MakeGuid("{5E1D7A30-7C2B-4B8E-9A41-0C6F2D9B7102}");
inline constexpr GUID kAdderAppId = com::MakeGuid("{5E1D7A30-7C2B-4B8E-9A41-0C6F2D9B7201}");
inline constexpr GUID kAdderTypeLib = com::MakeGuid("{5E1D7A30-7C2B-4B8E-9A41-0C6F2D9B7202}");

inline constexpr const char* kAdderProgId = "TessarynTest.Adder.1";
inline constexpr const char* kAdderIndependentProgId = "TessarynTest.Adder";
inline constexpr const char* kSharedAdderProgId = "TessarynTest.SharedAdder.1";
inline constexpr const char* kSharedAdderIndependentProgId = "TessarynTest.SharedAdder";
