#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

// Interfaces of the test objects: a chain (IDog -> IAnimal -> IUnknown), a dual interface
// (ICat -> IDispatch) and one that no test object implements.
struct IAnimal : IUnknown {
    static constexpr IID kIid = com::MakeGuid("{6B1E0C1A-4D55-4F0B-9E0B-2C7D3B9E0001}");
    using BaseInterface = IUnknown;
    virtual HRESULT Legs(LONG* count) = 0;
};

struct IDog : IAnimal {
    static constexpr IID kIid = com::MakeGuid("{6B1E0C1A-4D55-4F0B-9E0B-2C7D3B9E0002}");
    using BaseInterface = IAnimal;
    virtual HRESULT Bark(LONG times) = 0;
};

struct ICat : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{6B1E0C1A-4D55-4F0B-9E0B-2C7D3B9E0003}");
    using BaseInterface = IDispatch;
    virtual HRESULT Purr() = 0;
};

struct IFish : IUnknown {
    static constexpr IID kIid = com::MakeGuid("{6B1E0C1A-4D55-4F0B-9E0B-2C7D3B9E0004}");
    using BaseInterface = IUnknown;
    virtual HRESULT Swim() = 0;
};
