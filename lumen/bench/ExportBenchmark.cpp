// Get and put through Export's vtable and through Invoke, beside the least an accessor in a
// shared library can cost: a virtual call into a small library of its own that makes the same
// atomic access (Baseline), and the bare access without a call (Atomic). Goals: the vtable get
// and put within 1.3 times the baseline, Invoke within 10 times the vtable call. Compare them
// from runs side by side, each benchmark's repetitions interleaved with the others':
//   lumen_benchmark --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "BaselineAccessors.h"
#include "export/IExport.h"
#include "export/SharedExportData.h"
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

// Loaded once, like liblumen, and kept for all benchmarks.
BaselineAccessors* baselineAccessors(benchmark::State& state) {
    static BaselineAccessors* const accessors = []() -> BaselineAccessors* {
        void* library = ::dlopen(LUMEN_BASELINE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        const auto function =
            reinterpret_cast<BaselineAccessorsFunction>(::dlsym(library, "baselineAccessors"));
        return function != nullptr ? function() : nullptr;
    }();
    if (accessors == nullptr) state.SkipWithError("the baseline library could not be loaded");
    return accessors;
}

void BaselineGet(benchmark::State& state) {
    BaselineAccessors* accessors = baselineAccessors(state);
    LONG value = 0;
    for (auto _ : state) {
        accessors->get(&value);
        benchmark::DoNotOptimize(value);
    }
}

void BaselinePut(benchmark::State& state) {
    BaselineAccessors* accessors = baselineAccessors(state);
    LONG value = 0;
    for (auto _ : state) accessors->put(++value);
}

SharedExportData bareBlock{};

void AtomicLoad(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadExportSlot(bareBlock, ExportSlot::X_AxisSensorValue3));
    }
}

void AtomicStore(benchmark::State& state) {
    std::int32_t value = 0;
    for (auto _ : state) storeExportSlot(bareBlock, ExportSlot::X_AxisSensorValue3, ++value);
}

BENCHMARK(VtableGet);
BENCHMARK(VtablePut);
BENCHMARK(InvokeGet);
BENCHMARK(InvokePut);
BENCHMARK(BaselineGet);
BENCHMARK(BaselinePut);
BENCHMARK(AtomicLoad);
BENCHMARK(AtomicStore);

}  // namespace

BENCHMARK_MAIN();
