/*
 * Checks the Export object's COM behaviour through the fixture: which interfaces QueryInterface
 * answers and that each leads back to one IUnknown, aggregation, what keeps DllCanUnloadNow from
 * answering S_OK, the empty connection-point container and the class object. Two plain tests look
 * at the built library file itself: its exported symbols and its version section.
 */
#include <set>
#include <sstream>
#include <string>

#include "ExportFixture.h"
#include "runtime/ElfSection.h"

namespace {

using ExportCom = ExportFixture;

// An interface id the object implements none of, used for the refusal cases.
constexpr IID kUnrelatedIid{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST_F(ExportCom, QueryInterfaceAnswersItsThreeInterfacesAndKeepsOneIdentity) {
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    void* identity = nullptr;
    // This IUnknown pointer is the object's identity: every interface queried back to IUnknown
    // must give this same pointer.
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, &identity), S_OK);

    struct Case {
        const char* name;
        IID iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"IUnknown", IID_IUnknown, S_OK},
        {"IDispatch", IID_IDispatch, S_OK},
        {"IExport", IID_IExport, S_OK},
        {"IConnectionPointContainer", IID_IConnectionPointContainer, S_OK},
        {"IClassFactory", IID_IClassFactory, E_NOINTERFACE},
        {"IEnumConnectionPoints", IID_IEnumConnectionPoints, E_NOINTERFACE},
        {"IConnectionPoint", IID_IConnectionPoint, E_NOINTERFACE},
        {"_IExportEvents", DIID__IExportEvents, E_NOINTERFACE},
        {"unrelated", kUnrelatedIid, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to a non-null value so that a refusal is seen to write null into the out pointer.
        void* answer = reinterpret_cast<void*>(1);
        ASSERT_EQ(object->QueryInterface(c.iid, &answer), c.expected);
        if (FAILED(c.expected)) {
            EXPECT_EQ(answer, nullptr);
            continue;
        }
        auto* unknown = static_cast<IUnknown*>(answer);
        void* back = nullptr;
        EXPECT_EQ(unknown->QueryInterface(IID_IUnknown, &back), S_OK);
        EXPECT_EQ(back, identity);
        // Each successful query added a reference; both are released so that the unload check at
        // the end can pass.
        static_cast<IUnknown*>(back)->Release();
        unknown->Release();
    }
    void* dispatch = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, &dispatch), S_OK);
    // IDispatch is answered with the same pointer as IExport, as a dual interface needs.
    EXPECT_EQ(dispatch, static_cast<IDispatch*>(object));
    static_cast<IUnknown*>(dispatch)->Release();
    EXPECT_EQ(object->QueryInterface(IID_IExport, nullptr), E_POINTER);
    static_cast<IUnknown*>(identity)->Release();
    object->Release();
    // Answers S_OK only if every reference taken above was released.
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_OK);
}

// An outer object that aggregates Export and hands out Export's interfaces as its own.
class Outer final : public IUnknown {
public:
    // Answers IUnknown itself and asks the inner object for everything else.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, ppv);
    }
    // Counts without ever deleting, since the outer lives on the test's stack; references starts
    // at 1 for that hold.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    IUnknown* inner = nullptr;
    ULONG references = 1;
};

TEST_F(ExportCom, AggregationHandsOutOnlyTheInnerUnknownAndDelegatesToTheOuter) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(kExportProgId, &clsid), S_OK);
    Outer outer;
    void* refused = reinterpret_cast<void*>(1);
    // With an outer, only IUnknown may be asked for; asking for IExport is refused and the out
    // pointer is nulled.
    EXPECT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IExport, &refused),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_OK);

    ASSERT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    // The inner object's own unknown is distinct from the outer, and making it took no reference
    // on the outer.
    EXPECT_NE(outer.inner, static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.references, 1u);

    IExport* exported = nullptr;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IExport, reinterpret_cast<void**>(&exported)), S_OK);
    EXPECT_EQ(outer.references, 2u) << "the inner object's interfaces count on the outer";
    void* identity = nullptr;
    ASSERT_EQ(exported->QueryInterface(IID_IUnknown, &identity), S_OK);
    // IExport passes a query for IUnknown on to the outer, whose AddRef takes the count from 2 to
    // 3.
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.references, 3u);
    ASSERT_EQ(exported->put_X_AxisSensorValue2(31), S_OK);
    // X_AxisSensorValue2 is slot 6, at byte 6 * 4 = 0x18, so the store lands in element 6 of the
    // raw block.
    EXPECT_EQ((*sandbox_.rawBlock())[0x18 / 4], 31);
    exported->Release();
    // exported's Release reaches the outer (3 to 2); the outer's own Release stands for the
    // identity pointer (2 to 1).
    outer.Release();
    EXPECT_EQ(outer.references, 1u);

    // The inner object is still alive, so the library must stay loaded.
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_FALSE);
    outer.inner->Release();
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_OK);
}

TEST_F(ExportCom, CanUnloadOnlyWithoutObjectsEnumeratorsOrLocks) {
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_Export, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_OK) << "a class object alone does not count";

    IExport* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IExport, reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_FALSE);
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(
        object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
        S_OK);
    IEnumConnectionPoints* enumerator = nullptr;
    ASSERT_EQ(container->EnumConnectionPoints(&enumerator), S_OK);
    container->Release();
    object->Release();
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_FALSE) << "the enumerator is still alive";
    enumerator->Release();
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_OK);

    // A server lock alone keeps the library loaded until it is taken back.
    ASSERT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_FALSE);
    ASSERT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(callEntry("DllCanUnloadNow"), S_OK);
    factory->Release();
}

TEST_F(ExportCom, ConnectionPointContainerHasNoConnectionPoints) {
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(
        object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
        S_OK);
    for (const IID& iid : {DIID__IExportEvents, IID_IDispatch, kUnrelatedIid}) {
        auto* point = reinterpret_cast<IConnectionPoint*>(1);
        // Not even the events interface that the coclass names as its source has a connection
        // point.
        EXPECT_EQ(container->FindConnectionPoint(iid, &point), CONNECT_E_NOCONNECTION);
        EXPECT_EQ(point, nullptr);
    }
    EXPECT_EQ(container->FindConnectionPoint(DIID__IExportEvents, nullptr), E_POINTER);
    EXPECT_EQ(container->EnumConnectionPoints(nullptr), E_POINTER);

    IEnumConnectionPoints* enumerator = nullptr;
    ASSERT_EQ(container->EnumConnectionPoints(&enumerator), S_OK);
    IConnectionPoint* points[2] = {};
    // Preset so that Next is seen to write 0 fetched.
    ULONG fetched = 7;
    EXPECT_EQ(enumerator->Next(2, points, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // Skipping past the end of an empty sequence answers S_FALSE.
    EXPECT_EQ(enumerator->Skip(1), S_FALSE);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    IEnumConnectionPoints* copy = nullptr;
    ASSERT_EQ(enumerator->Clone(&copy), S_OK);
    // A null count is allowed here because only one element is asked for.
    EXPECT_EQ(copy->Next(1, points, nullptr), S_FALSE);
    copy->Release();
    enumerator->Release();
    container->Release();
    object->Release();
}

TEST_F(ExportCom, ClassObjectIsOnlyForExport) {
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(kUnrelatedIid, IID_IClassFactory, &factory),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    // The right class, asked for an interface the class object lacks.
    EXPECT_EQ(getClassObject(CLSID_Export, IID_IDispatch, &factory), E_NOINTERFACE);
    ASSERT_EQ(getClassObject(CLSID_Export, IID_IClassFactory, &factory), S_OK);
    static_cast<IClassFactory*>(factory)->Release();
}

TEST(LumenLibrary, ExportsOnlyItsFourEntryPoints) {
    std::string listing;
    // nm lists the library's defined dynamic symbols one per line, with the name as the last word.
    ASSERT_EQ(runProgram({"/usr/bin/nm", "-D", "--defined-only", LUMEN_LIBRARY_PATH}, &listing), 0);
    std::set<std::string> symbols;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // Trailing spaces are cut first, so that the last space found is the one before the name.
        line.erase(line.find_last_not_of(' ') + 1);
        symbols.insert(line.substr(line.rfind(' ') + 1));
    }
    // Exactly these four; every other symbol of the library must stay hidden.
    EXPECT_EQ(symbols, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                              "DllRegisterServer", "DllUnregisterServer"}));
}

TEST(LumenLibrary, VersionInformationCarriesTheSelfRegistrationMark) {
    const auto versionInfo = readElfSection(LUMEN_LIBRARY_PATH, ".versioninfo");
    ASSERT_TRUE(versionInfo.has_value());
    EXPECT_NE(versionInfo->find("OLESelfRegister"), std::string::npos);
}

}  // namespace
