#pragma once
// The benchmark's baseline: a get and a put that make the same atomic access as Export's
// accessors, in a small shared library of its own, reached the same way as they are: a virtual
// call on an object the library hands out. What the accessors cost beyond it is their own.

#include "runtime/Com.h"

class BaselineAccessors {
public:
    virtual HRESULT get(LONG* pVal) = 0;
    virtual HRESULT put(LONG newVal) = 0;

protected:
    ~BaselineAccessors() = default;
};

// The library's one export, "baselineAccessors", hands out its object.
using BaselineAccessorsFunction = BaselineAccessors* (*)();
