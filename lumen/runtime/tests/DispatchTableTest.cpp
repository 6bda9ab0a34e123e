#include <gtest/gtest.h>

#include "runtime/DispatchTable.h"

namespace {

// An interface whose vtable holds accessors only, from slot 0 on: get A, put A, get B, get C.
struct Accessors {
    virtual HRESULT getA(LONG* value) {
        *value = a;
        return S_OK;
    }
    virtual HRESULT putA(LONG value) {
        a = value;
        return S_OK;
    }
    virtual HRESULT getB(LONG* value) {
        *value = 20;
        return S_OK;
    }
    virtual HRESULT getC(LONG* value) {
        *value = 30;
        return S_OK;
    }
    LONG a = 10;

protected:
    ~Accessors() = default;
};

struct Object final : Accessors {};

TypeData describe(MEMBERID a, MEMBERID b, MEMBERID c) {
    TypeData type{TKIND_INTERFACE, GUID_NULL, "I", "", 0, {}, {}};
    type.functions = {{a, INVOKE_PROPERTYGET, "A", 0, ""},
                      {a, INVOKE_PROPERTYPUT, "A", 1, ""},
                      {b, INVOKE_PROPERTYGET, "B", 2, ""},
                      {c, INVOKE_PROPERTYGET, "C", 3, ""},
                      {c, INVOKE_PROPERTYGET, "C again", 0, ""}};
    return type;
}

LONG get(const DispatchTable& table, Object& object, MEMBERID memid, HRESULT expected = S_OK) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(table.invoke(&object, memid, DISPATCH_PROPERTYGET, &none, &result, nullptr),
              expected);
    return result.lVal;
}

// Member ids numbered from one up are found by their offset, any others by a search: both must
// reach the same accessors, the first of two for one member, and nothing for an unknown id.
TEST(DispatchTable, FindsMembersNumberedWithAndWithoutGaps) {
    const MEMBERID numberings[][3] = {{1, 2, 3}, {-7, 5, 100000}, {0x7FFFFFFE, 0x7FFFFFFF, -2}};
    for (const auto& ids : numberings) {
        SCOPED_TRACE(ids[0]);
        const DispatchTable table(describe(ids[0], ids[1], ids[2]));
        Object object;
        EXPECT_EQ(get(table, object, ids[0]), 10);
        EXPECT_EQ(get(table, object, ids[1]), 20);
        EXPECT_EQ(get(table, object, ids[2]), 30);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = 11;
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS put{&value, &named, 1, 1};
        EXPECT_EQ(table.invoke(&object, ids[0], DISPATCH_PROPERTYPUT, &put, nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(object.a, 11);
        EXPECT_EQ(table.invoke(&object, ids[1], DISPATCH_PROPERTYPUT, &put, nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND);
        for (const MEMBERID unknown : {ids[0] - 1, 4, 6, -0x7FFFFFFF - 1}) {
            if (unknown != ids[0] && unknown != ids[1] && unknown != ids[2]) {
                get(table, object, unknown, DISP_E_MEMBERNOTFOUND);
            }
        }
    }
}

}  // namespace
