// Creates an Export object by its ProgID and gets or puts its properties by name:
//   lumen-client [--hold] Name[=value]...
// Each Name prints "Name=value"; each Name=value stores the value. With --hold the client
// prints "holding" and keeps the library loaded until Enter or the end of its standard input, so
// that other clients can share the values meanwhile.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "ClientArguments.h"
#include "export/LumenGuids.h"
#include "runtime/Activation.h"
#include "runtime/Automation.h"
#include "runtime/Registry.h"

namespace {

bool fail(const std::string& what, HRESULT hr) {
    std::fprintf(stderr, "lumen-client: %s: 0x%08X\n", what.c_str(), static_cast<unsigned>(hr));
    return false;
}

bool getProperty(IDispatch* object, const std::string& name, DISPID id) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr =
        object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    if (FAILED(hr)) return fail("get " + name, hr);
    std::printf("%s=%d\n", name.c_str(), static_cast<int>(result.lVal));
    return true;
}

bool putProperty(IDispatch* object, const std::string& name, DISPID id, LONG value) {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = value;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&argument, &named, 1, 1};
    const HRESULT hr =
        object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    return SUCCEEDED(hr) || fail("put " + name, hr);
}

bool runArgument(IDispatch* object, const std::string& argument) {
    const auto equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    LPOLESTR names[] = {name.c_str()};
    DISPID id = DISPID_UNKNOWN;
    if (const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) {
        return fail("no property " + name, hr);
    }
    if (equals == std::string::npos) return getProperty(object, name, id);
    const auto value = parseValue(argument.substr(equals + 1));
    if (!value) return fail("not a 32-bit value: " + argument, E_INVALIDARG);
    return putProperty(object, name, id, *value);
}

void holdUntilEnter() {
    std::printf("holding\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

// What the runtime sees behind a failure to find or create the class, in words that name the
// file at fault; empty when it sees nothing more than the HRESULT says.
std::string causeOf(HRESULT hr) {
    if (hr == REGDB_E_READREGDB) return registryReadProblem();
    if (hr == CO_E_DLLNOTFOUND || hr == CO_E_ERRORINDLL) return serverLoadProblem(CLSID_Export);
    return {};
}

bool failWithCause(const std::string& what, HRESULT hr) {
    const std::string cause = causeOf(hr);
    return fail(cause.empty() ? what : what + ": " + cause, hr);
}

}  // namespace

int main(int argc, char** argv) {
    bool hold = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--hold") == 0) {
        hold = true;
        first = 2;
    }
    std::string problem;
    if (!registryLocation(&problem)) {
        std::fprintf(stderr, "lumen-client: %s\n", problem.c_str());
        return 1;
    }
    CLSID clsid{};
    if (const HRESULT hr = CLSIDFromProgID(kExportVersionIndependentProgId, &clsid); FAILED(hr)) {
        const std::string progId = kExportVersionIndependentProgId;
        failWithCause(hr == REGDB_E_READREGDB ? "cannot look up ProgID " + progId
                                              : "ProgID " + progId + " not registered",
                      hr);
        return 1;
    }
    IDispatch* object = nullptr;
    if (const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                            reinterpret_cast<void**>(&object));
        FAILED(hr)) {
        failWithCause("cannot create Export", hr);
        return 1;
    }
    bool ok = true;
    for (int i = first; i < argc && ok; ++i) ok = runArgument(object, argv[i]);
    std::fflush(stdout);
    if (ok && hold) holdUntilEnter();
    object->Release();
    CoFreeUnusedLibraries();
    return ok ? 0 : 1;
}
