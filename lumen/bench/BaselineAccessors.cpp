// Built like liblumen (hidden symbols, one export), with its block behind a pointer that the
// library sets when it hands out its object, as liblumen's is set when it attaches.

#include "BaselineAccessors.h"

#include "export/SharedExportData.h"

__attribute__((visibility("hidden"))) SharedExportData* baselineBlock = nullptr;

namespace {

SharedExportData block{};

class Accessors final : public BaselineAccessors {
public:
    HRESULT get(LONG* pVal) override {
        if (pVal == nullptr) return E_POINTER;
        *pVal = loadExportSlot(*baselineBlock, ExportSlot::X_AxisSensorValue3);
        return S_OK;
    }

    HRESULT put(LONG newVal) override {
        storeExportSlot(*baselineBlock, ExportSlot::X_AxisSensorValue3, newVal);
        return S_OK;
    }
};

Accessors accessors;

}  // namespace

extern "C" __attribute__((visibility("default"))) BaselineAccessors* baselineAccessors() {
    baselineBlock = &block;
    return &accessors;
}
