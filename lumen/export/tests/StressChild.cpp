// Puts and gets every property of one Export object in a tight loop while other processes do
// the same, and fails on any value that no process ever wrote: a torn value. Every value put
// has equal high and low halves; the initial values are the only others allowed.
//   lumen_stress_child <seed> <rounds>

#include <cstdio>
#include <cstdlib>

#include "export/IExport.h"
#include "runtime/Activation.h"

namespace {

// Member-function pointers to one property's get and put, with the value that property holds in a
// fresh block.
struct Accessors {
    HRESULT (IExport::*get)(LONG*);
    HRESULT (IExport::*put)(LONG);
    LONG initial;
};

// Initial values match what fresh blocks read in the lifetime tests, such as 1 for
// X_AxisSensorValue0 and 7 for Y_AxisSensorValue6.
const Accessors kAccessors[16] = {
    {&IExport::get_X_AxisStatus, &IExport::put_X_AxisStatus, 0},
    {&IExport::get_Y_AxisStatus, &IExport::put_Y_AxisStatus, 0},
    {&IExport::get_HighLimitThresholdStatusRegister, &IExport::put_HighLimitThresholdStatusRegister,
     0},
    {&IExport::get_NewUpdate, &IExport::put_NewUpdate, 0},
    {&IExport::get_X_AxisSensorValue0, &IExport::put_X_AxisSensorValue0, 1},
    {&IExport::get_X_AxisSensorValue1, &IExport::put_X_AxisSensorValue1, 2},
    {&IExport::get_X_AxisSensorValue2, &IExport::put_X_AxisSensorValue2, 3},
    {&IExport::get_X_AxisSensorValue3, &IExport::put_X_AxisSensorValue3, 4},
    {&IExport::get_X_AxisSensorValue4, &IExport::put_X_AxisSensorValue4, 5},
    {&IExport::get_Y_AxisSensorValue0, &IExport::put_Y_AxisSensorValue0, 1},
    {&IExport::get_Y_AxisSensorValue1, &IExport::put_Y_AxisSensorValue1, 2},
    {&IExport::get_Y_AxisSensorValue2, &IExport::put_Y_AxisSensorValue2, 3},
    {&IExport::get_Y_AxisSensorValue3, &IExport::put_Y_AxisSensorValue3, 4},
    {&IExport::get_Y_AxisSensorValue4, &IExport::put_Y_AxisSensorValue4, 5},
    {&IExport::get_Y_AxisSensorValue5, &IExport::put_Y_AxisSensorValue5, 6},
    {&IExport::get_Y_AxisSensorValue6, &IExport::put_Y_AxisSensorValue6, 7},
};

// A put value has equal 16-bit halves, so 0x1EEF1EEF passes; an initial such as 7 has halves 0 and
// 7 and passes only through the initial check. Zero passes either way.
bool whole(LONG value, LONG initial) {
    const auto bits = static_cast<std::uint32_t>(value);
    return value == initial || (bits >> 16) == (bits & 0xFFFF);
}

}  // namespace

int main(int argc, char** argv) {
    // Status 2 for a wrong argument count, apart from 1 for a failure.
    if (argc != 3) return 2;
    const unsigned seed = static_cast<unsigned>(std::atoi(argv[1]));
    const long rounds = std::atol(argv[2]);
    IExport* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Export, nullptr, CLSCTX_INPROC_SERVER, IID_IExport,
                                reinterpret_cast<void**>(&object)))) {
        std::printf("cannot create Export\n");
        return 1;
    }
    int torn = 0;
    // The loop stops after the first round that finds a torn value.
    for (long round = 0; round < rounds && torn == 0; ++round) {
        // Seed 1 in round 0 gives 7919, that is 0x1EEF, masked to 16 bits; multiplying by 0x10001
        // gives the put value 0x1EEF1EEF.
        const std::uint32_t half = (seed * 7919u + static_cast<std::uint32_t>(round)) & 0xFFFF;
        // round % 16 puts each property in turn.
        const Accessors& written = kAccessors[round % 16];
        (object->*written.put)(static_cast<LONG>(half * 0x10001u));
        // Every round reads all sixteen properties, including those other processes are putting.
        for (const Accessors& read : kAccessors) {
            LONG value = 0;
            (object->*read.get)(&value);
            if (!whole(value, read.initial)) {
                std::printf("torn value 0x%08X in round %ld\n", static_cast<unsigned>(value),
                            round);
                ++torn;
            }
        }
    }
    object->Release();
    // Once the only object has been released, CoFreeUnusedLibraries lets the runtime unload the
    // library.
    CoFreeUnusedLibraries();
    return torn == 0 ? 0 : 1;
}
