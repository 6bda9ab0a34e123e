// Get and put through Export's vtable and through Invoke, beside a plain atomic load and store
// of an aligned 32-bit slot: what an accessor costs above the one memory access it makes.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "export/IExport.h"
#include "runtime/Activation.h"

namespace {

// Registers liblumen in a store of its own and creates one Export object for all benchmarks.
class BenchmarkServer {
public:
    BenchmarkServer() {
        const std::string suffix = std::to_string(::getpid());
        directory_ = std::filesystem::temp_directory_path() / ("lumen-bench-" + suffix);
        ::setenv("LUMEN_REGISTRY", (directory_ / "registry").c_str(), 1);
        ::setenv("LUMEN_SHM_NAME", ("/lumen-bench-" + suffix).c_str(), 1);
        server_ = ::dlopen(LUMEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (server_ == nullptr) return;
        reinterpret_cast<DllRegisterServerFunction>(::dlsym(server_, "DllRegisterServer"))();
        CoCreateInstance(CLSID_Export, nullptr, CLSCTX_INPROC_SERVER, IID_IExport,
                         reinterpret_cast<void**>(&object_));
    }

    ~BenchmarkServer() {
        if (object_ != nullptr) object_->Release();
        CoFreeUnusedLibraries();
        if (server_ != nullptr) ::dlclose(server_);
        std::filesystem::remove_all(directory_);
    }

    IExport* object() const { return object_; }

private:
    std::filesystem::path directory_;
    void* server_ = nullptr;
    IExport* object_ = nullptr;
};

IExport* exportObject(benchmark::State& state) {
    static BenchmarkServer server;
    if (server.object() == nullptr) state.SkipWithError("liblumen could not be loaded");
    return server.object();
}

void VtableGet(benchmark::State& state) {
    IExport* object = exportObject(state);
    LONG value = 0;
    for (auto _ : state) {
        object->get_X_AxisSensorValue3(&value);
        benchmark::DoNotOptimize(value);
    }
}

void VtablePut(benchmark::State& state) {
    IExport* object = exportObject(state);
    LONG value = 0;
    for (auto _ : state) object->put_X_AxisSensorValue3(++value);
}

void InvokeGet(benchmark::State& state) {
    IExport* object = exportObject(state);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    for (auto _ : state) {
        object->Invoke(8, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(result.lVal);
    }
}

void InvokePut(benchmark::State& state) {
    IExport* object = exportObject(state);
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&argument, &named, 1, 1};
    for (auto _ : state) {
        ++argument.lVal;
        object->Invoke(8, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    }
}

alignas(4) std::int32_t plainSlot = 0;

void AtomicLoad(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::atomic_ref(plainSlot).load(std::memory_order_acquire));
    }
}

void AtomicStore(benchmark::State& state) {
    std::int32_t value = 0;
    for (auto _ : state) std::atomic_ref(plainSlot).store(++value, std::memory_order_release);
}

BENCHMARK(VtableGet);
BENCHMARK(VtablePut);
BENCHMARK(InvokeGet);
BENCHMARK(InvokePut);
BENCHMARK(AtomicLoad);
BENCHMARK(AtomicStore);

}  // namespace

BENCHMARK_MAIN();
