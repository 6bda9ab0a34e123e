/*
 * Declares the binding table that ties each of the sixteen Export properties to its name, member
 * id, byte offset in the shared block and vtable accessors. It also declares the gtest fixture the
 * Export tests share. The fixture's LumenSandbox member is built before SetUp, so its environment
 * is in place when SetUp loads the library and calls DllRegisterServer. That writes into the
 * sandbox's own store. TearDown drops the fixture's library handle before the sandbox is destroyed
 * and removes its block and folders. The helpers reach the object through CoCreateInstance,
 * through the library's exported entry points, or through IDispatch::Invoke.
 */
#pragma once
// A sandbox with liblumen loaded into the test process and registered in the sandbox's store.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "LumenSandbox.h"
#include "export/IExport.h"
#include "runtime/Activation.h"
#include "runtime/ConnectionPoints.h"

// What each property must be bound to: its name, member id, offset in the block, and the
// vtable accessors a compiled client calls.
struct PropertyBinding {
    const char* name;
    DISPID memid;
    unsigned offset;
    HRESULT (IExport::*get)(LONG*);
    HRESULT (IExport::*put)(LONG);
};

// Stringizes the name for messages and GetIDsOfNames, and pastes it into get_/put_ to form the
// member-function pointers.
#define LUMEN_BINDING(name, memid, offset) \
    { #name, memid, offset, &IExport::get_##name, &IExport::put_##name }

// Offsets are byte offsets of 32-bit slots; offset / 4 is the slot index, e.g. NewUpdate at 0x0C
// is slot 3. The sixteen offsets cover 0x00 to 0x3C once each, and member ids run 1 to 16, so
// HighLimitThresholdStatusRegister has id 3 but slot 0.
inline const PropertyBinding kProperties[16] = {
    LUMEN_BINDING(X_AxisStatus, 1, 0x04),
    LUMEN_BINDING(Y_AxisStatus, 2, 0x08),
    LUMEN_BINDING(HighLimitThresholdStatusRegister, 3, 0x00),
    LUMEN_BINDING(NewUpdate, 4, 0x0C),
    LUMEN_BINDING(X_AxisSensorValue0, 5, 0x10),
    LUMEN_BINDING(X_AxisSensorValue1, 6, 0x14),
    LUMEN_BINDING(X_AxisSensorValue2, 7, 0x18),
    LUMEN_BINDING(X_AxisSensorValue3, 8, 0x1C),
    LUMEN_BINDING(X_AxisSensorValue4, 9, 0x20),
    LUMEN_BINDING(Y_AxisSensorValue0, 10, 0x24),
    LUMEN_BINDING(Y_AxisSensorValue1, 11, 0x28),
    LUMEN_BINDING(Y_AxisSensorValue2, 12, 0x2C),
    LUMEN_BINDING(Y_AxisSensorValue3, 13, 0x30),
    LUMEN_BINDING(Y_AxisSensorValue4, 14, 0x34),
    LUMEN_BINDING(Y_AxisSensorValue5, 15, 0x38),
    LUMEN_BINDING(Y_AxisSensorValue6, 16, 0x3C),
};

#undef LUMEN_BINDING

class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = ::dlopen(LUMEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(server_, nullptr) << ::dlerror();
        ASSERT_EQ(callEntry("DllRegisterServer"), S_OK);
    }

    void TearDown() override {
        // The runtime's pass over unused libraries runs before the fixture closes its own handle.
        CoFreeUnusedLibraries();
        if (server_ != nullptr) ::dlclose(server_);
    }

    // A missing symbol yields E_FAIL rather than a call through a null pointer.
    HRESULT callEntry(const char* entry) {
        const auto function = reinterpret_cast<HRESULT (*)()>(::dlsym(server_, entry));
        return function != nullptr ? function() : E_FAIL;
    }

    HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
        const auto function =
            reinterpret_cast<DllGetClassObjectFunction>(::dlsym(server_, "DllGetClassObject"));
        return function(clsid, iid, ppv);
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; on failure it returns null, and callers must ASSERT_NE.
    IExport* createExport(const char* progId = kExportProgId) {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        IExport* object = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IExport,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        return object;
    }

    LONG invokeGet(IDispatch* object, DISPID id) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(
            object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
            S_OK);
        EXPECT_EQ(result.vt, VT_I4);
        return result.lVal;
    }

    HRESULT invokePut(IDispatch* object, DISPID id, VARIANT argument) {
        // A property put must name its single argument DISPID_PROPERTYPUT, hence one named
        // argument out of one.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{&argument, &named, 1, 1};
        return object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                              nullptr);
    }

    static VARIANT longVariant(LONG value) {
        VARIANT variant;
        VariantInit(&variant);
        variant.vt = VT_I4;
        variant.lVal = value;
        return variant;
    }

    LumenSandbox sandbox_;
    void* server_ = nullptr;
};
