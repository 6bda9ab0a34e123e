// Creates an Export object by its ProgID and gets or puts its properties by name:
//   lumen-client [--hold] Name[=value]...
// Each Name prints "Name=value"; each Name=value stores the value. With --hold the client
// prints "holding" and keeps the library loaded until Enter or the end of its standard input, so
// that other clients can share the values meanwhile. Output that cannot be written (a full disk,
// a closed standard output) fails the client, with a message on standard error.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "ClientArguments.h"
#include "ToolOutput.h"
#include "export/LumenGuids.h"
#include "runtime/Activation.h"
#include "runtime/Automation.h"
#include "runtime/Registry.h"
#include "runtime/StoreFile.h"

namespace {

ToolOutput output("lumen-client");

bool fail(const std::string& what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    output.printError("lumen-client: " + what + ": " + code);
    return false;
}

bool getProperty(IDispatch* object, const std::string& name, DISPID id) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr =
        object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    if (FAILED(hr)) return fail("get " + name, hr);
    output.print(name + '=' + std::to_string(result.lVal));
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

// What the runtime sees behind a failure to find or create the class or its names, in words that
// name the file at fault; empty when it sees nothing more than the HRESULT says.
std::string causeOf(HRESULT hr) {
    if (hr == REGDB_E_READREGDB) return registryReadProblem();
    if (hr == CO_E_DLLNOTFOUND || hr == CO_E_ERRORINDLL) return serverLoadProblem(CLSID_Export);
    return {};
}

bool failWithCause(const std::string& what, HRESULT hr) {
    const std::string cause = causeOf(hr);
    return fail(cause.empty() ? what : what + ": " + cause, hr);
}

bool runArgument(IDispatch* object, const std::string& argument) {
    const auto equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    LPOLESTR names[] = {name.c_str()};
    DISPID id = DISPID_UNKNOWN;
    if (const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) {
        return failWithCause("no property " + name, hr);
    }
    if (equals == std::string::npos) return getProperty(object, name, id);
    const auto value = parseValue(argument.substr(equals + 1));
    if (!value) return fail("not a 32-bit value: " + argument, E_INVALIDARG);
    return putProperty(object, name, id, *value);
}

// A "holding" that cannot be written ends the client at once: whoever waits for the line would
// never see it, and would never send the Enter that ends the hold.
bool holdUntilEnter() {
    output.print("holding");
    if (!output.flush()) return false;
    std::string line;
    std::getline(std::cin, line);
    return true;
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
        output.printError("lumen-client: " + problem);
        return output.finish(1);
    }
    CLSID clsid{};
    if (const HRESULT hr = CLSIDFromProgID(kExportVersionIndependentProgId, &clsid); FAILED(hr)) {
        const std::string progId = kExportVersionIndependentProgId;
        failWithCause(hr == REGDB_E_READREGDB ? "cannot look up ProgID " + progId
                                              : "ProgID " + progId + " not registered",
                      hr);
        return output.finish(1);
    }
    IDispatch* object = nullptr;
    if (const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                            reinterpret_cast<void**>(&object));
        FAILED(hr)) {
        failWithCause("cannot create Export", hr);
        return output.finish(1);
    }
    bool ok = true;
    for (int i = first; i < argc && ok; ++i) ok = runArgument(object, argv[i]);
    ok = output.flush() && ok;
    if (ok && hold) ok = holdUntilEnter();
    object->Release();
    CoFreeUnusedLibraries();
    return output.finish(ok ? 0 : 1);
}
