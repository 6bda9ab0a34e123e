/*
 * Checks the Export object's dispatch side against the registered LUMENLib type library. It covers
 * the library's three entries and their order, the coclass's interfaces, every property's help
 * string, how Invoke refuses malformed calls and how names are looked up. It also covers what
 * happens when the type library is missing or places accessors in other slots. Dispatch depends on
 * that type information, while the vtable accessors work without it.
 */
#include <filesystem>

#include "ExportFixture.h"
#include "runtime/Registry.h"
#include "runtime/TypeLibRegistration.h"

namespace {

// A LUMENLib 1.0 that places X_AxisStatus's get in the slot of its put, carried by this test
// program as its own type-library resource, so that the store can name the program as the
// library's file.
[[gnu::used, gnu::section(".typelib")]] const char kWrongSlots[] = R"(
library {DD20E3B4-C6AA-4F2B-9337-A30D9D9E52F5} LUMENLib 1.0 409 "Lumen 1.0 Type Library"
interface {26B51850-5431-4738-BB84-529B17834340} IExport "IExport Interface" dual oleautomation
propget 1 X_AxisStatus long 8 "property X_AxisStatus"
propput 1 X_AxisStatus long 8 "property X_AxisStatus"
)";

class ExportDispatch : public ExportFixture {
protected:
    // Names, gets, puts and the type information all fail with `expected`.
    void expectNoDispatch(IExport* object, HRESULT expected) {
        LPOLESTR names[] = {"X_AxisStatus"};
        DISPID id = 0;
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), expected);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(
            object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
            expected);
        EXPECT_EQ(invokePut(object, 1, longVariant(9)), expected);
        ITypeInfo* info = nullptr;
        EXPECT_EQ(object->GetTypeInfo(0, 0, &info), expected);
        EXPECT_EQ(info, nullptr);
    }
};

std::string takeString(BSTR text) {
    // A null string reads as "<null>", so a missing string fails the comparison instead of
    // crashing; the string is freed either way.
    std::string copy = text != nullptr ? text : "<null>";
    SysFreeString(text);
    return copy;
}

TEST_F(ExportDispatch, TypeLibraryDescribesItsThreeEntriesInOrder) {
    ITypeLib* library = nullptr;
    // Loads LUMENLib 1.0 for locale 0x409 through the registration store.
    ASSERT_EQ(LoadRegTypeLib(LIBID_LUMENLib, 1, 0, 0x409, &library), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, LIBID_LUMENLib);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    EXPECT_EQ(attributes->lcid, 0x409u);
    library->ReleaseTLibAttr(attributes);
    BSTR name = nullptr;
    BSTR doc = nullptr;
    // Index -1 asks for the library's own name and help string rather than an entry's.
    ASSERT_EQ(library->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(takeString(name), "LUMENLib");
    EXPECT_EQ(takeString(doc), "Lumen 1.0 Type Library");

    struct Entry {
        const char* name;
        const char* doc;
        TYPEKIND kind;
        GUID guid;
        WORD flags;
    };
    // Listed in the order the library holds them, so the index passed to GetTypeInfo picks each
    // entry.
    const Entry entries[] = {
        {"_IExportEvents", "_IExportEvents Interface", TKIND_DISPATCH, DIID__IExportEvents,
         TYPEFLAG_FDISPATCHABLE},
        {"Export", "Export Class", TKIND_COCLASS, CLSID_Export, TYPEFLAG_FCANCREATE},
        {"IExport", "IExport Interface", TKIND_INTERFACE, IID_IExport,
         TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE},
    };
    ASSERT_EQ(library->GetTypeInfoCount(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE(entries[i].name);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(library->GetTypeInfo(i, &info), S_OK);
        TYPEATTR* type = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
        EXPECT_EQ(type->typekind, entries[i].kind);
        EXPECT_EQ(type->guid, entries[i].guid);
        // The flags must match exactly, so an extra flag fails too.
        EXPECT_EQ(type->wTypeFlags, entries[i].flags);
        info->ReleaseTypeAttr(type);
        // MEMBERID_NIL asks for the type's own name and help string.
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
        EXPECT_EQ(takeString(name), entries[i].name);
        EXPECT_EQ(takeString(doc), entries[i].doc);
        info->Release();
    }
    library->Release();
}

TEST_F(ExportDispatch, CoclassImplementsIExportAndSourcesTheEvents) {
    ITypeLib* library = nullptr;
    ASSERT_EQ(LoadRegTypeLib(LIBID_LUMENLib, 1, 0, 0x409, &library), S_OK);
    ITypeInfo* coclass = nullptr;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_Export, &coclass), S_OK);
    const std::pair<const char*, INT> expected[] = {
        {"IExport", IMPLTYPEFLAG_FDEFAULT},
        {"_IExportEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
    for (UINT i = 0; i < 2; ++i) {
        HREFTYPE reference = 0;
        INT flags = 0;
        ITypeInfo* implemented = nullptr;
        ASSERT_EQ(coclass->GetRefTypeOfImplType(i, &reference), S_OK);
        ASSERT_EQ(coclass->GetImplTypeFlags(i, &flags), S_OK);
        ASSERT_EQ(coclass->GetRefTypeInfo(reference, &implemented), S_OK);
        BSTR name = nullptr;
        // The result is not checked; a failure leaves name null, which reads as "<null>" and fails
        // the comparison.
        implemented->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        EXPECT_EQ(takeString(name), expected[i].first);
        EXPECT_EQ(flags, expected[i].second);
        implemented->Release();
    }
    coclass->Release();
    library->Release();
}

TEST_F(ExportDispatch, EachPropertyCarriesItsHelpString) {
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    UINT count = 0;
    EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    // Only one type information exists, so index 1 is refused.
    EXPECT_EQ(object->GetTypeInfo(1, 0x409, &info), DISP_E_BADINDEX);
    ASSERT_EQ(object->GetTypeInfo(0, 0x409, &info), S_OK);
    TYPEATTR* type = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
    // Sixteen properties with a get and a put each give 32 functions.
    EXPECT_EQ(type->cFuncs, 32);
    info->ReleaseTypeAttr(type);
    for (const PropertyBinding& property : kProperties) {
        BSTR name = nullptr;
        BSTR doc = nullptr;
        ASSERT_EQ(info->GetDocumentation(property.memid, &name, &doc, nullptr, nullptr), S_OK);
        EXPECT_EQ(takeString(name), property.name);
        EXPECT_EQ(takeString(doc), std::string("property ") + property.name);
    }
    info->Release();
    object->Release();
}

TEST_F(ExportDispatch, InvokeRefusesMalformedCalls) {
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    VARIANT argument = longVariant(5);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    DISPPARAMS positional{&argument, nullptr, 1, 0};
    DISPPARAMS put{&argument, &named, 1, 1};
    VARIANT result;
    VariantInit(&result);

    // Only IID_NULL is accepted as the interface argument.
    EXPECT_EQ(
        object->Invoke(1, IID_IExport, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        DISP_E_UNKNOWNINTERFACE);
    // No property has id 17.
    EXPECT_EQ(
        object->Invoke(17, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);
    // Properties answer only gets and puts; a method call on one is not found.
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // A get takes no argument.
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &positional, &result, nullptr,
                             nullptr),
              DISP_E_BADPARAMCOUNT);
    // A put must name its value as DISPID_PROPERTYPUT; one positional argument alone is refused.
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &positional, nullptr, nullptr,
                             nullptr),
              DISP_E_PARAMNOTOPTIONAL);
    argument.vt = VT_EMPTY;
    UINT argError = 99;
    // An empty value cannot become a long, and argError reports index 0, the offending argument.
    EXPECT_EQ(
        object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, &argError),
        DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 0u);
    EXPECT_EQ(sandbox_.rawBlock(), kInitialBlock) << "no refused call may store anything";

    LONG byReference = -5;
    argument.vt = VT_I4 | VT_BYREF;
    argument.plVal = &byReference;
    // A long passed by reference is read through its pointer, so -5 is stored and read back
    // through id 1.
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(invokeGet(object, 1), -5);
    object->Release();
}

TEST_F(ExportDispatch, NamesResolveWithoutRegardToCase) {
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    LPOLESTR names[] = {"highlimitthresholdstatusregister", "Unknown"};
    DISPID ids[2] = {0, 0};
    // Lookup ignores case, so the all-lowercase name finds id 3.
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 3);
    LPOLESTR unknown[] = {"X_AxisSensorValue5"};
    // A name with no property gives DISPID_UNKNOWN in its place.
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    // The second name would be a parameter name, so the property still resolves to 3 while the
    // second gets DISPID_UNKNOWN.
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME)
        << "properties take no named parameters";
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    object->Release();
}

// A failed load is not kept: once the type library is registered, the same object dispatches.
TEST_F(ExportDispatch, DispatchWithoutARegisteredTypeLibraryFailsButTheVtableWorks) {
    // Removing the type library's registration makes loading IExport's type information fail.
    ASSERT_EQ(UnRegisterTypeLib(LIBID_LUMENLib, 1, 0, 0x409), S_OK);
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    expectNoDispatch(object, TYPE_E_LIBNOTREGISTERED);
    // The failed dispatch calls stored nothing, while the vtable put below still works.
    EXPECT_EQ(sandbox_.rawBlock(), kInitialBlock);
    ASSERT_EQ(object->put_NewUpdate(1), S_OK);
    LONG value = 0;
    EXPECT_EQ(object->get_NewUpdate(&value), S_OK);
    EXPECT_EQ(value, 1);
    // Registering again restores the type library; the same object's next Invoke loads it, and the
    // get of id 4 answers the 1 put through the vtable.
    ASSERT_EQ(callEntry("DllRegisterServer"), S_OK);
    EXPECT_EQ(invokeGet(object, 4), 1);
    object->Release();
}

// Calling the slot such a library names would run the put with a pointer for its value.
TEST_F(ExportDispatch, ATypeLibraryThatNamesOtherSlotsIsNotUsed) {
    // The test program's own resolved path, whose .typelib section carries kWrongSlots.
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    // Registers that program as the ELF file of the library kWrongSlots declares, version 1.0,
    // locale 409.
    ASSERT_EQ(updateRegistry([&](RegistryTree& tree) {
                  tree.setValue("TypeLib\\{DD20E3B4-C6AA-4F2B-9337-A30D9D9E52F5}\\1.0\\409\\elf",
                                "", program);
              }),
              S_OK);
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    // Names, calls and type information are all refused alike, because the loaded library's slots
    // do not match IExport's.
    expectNoDispatch(object, TYPE_E_TYPEMISMATCH);
    // Nothing reached the block, because no put ran through the wrong slot.
    EXPECT_EQ(sandbox_.rawBlock(), kInitialBlock);
    object->Release();
}

}  // namespace
