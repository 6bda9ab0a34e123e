#pragma once
// The 64-byte block of sixteen values that every process of one user loading the library shares.
//
// It is the POSIX shared-memory object named by $LUMEN_SHM_NAME (default
// "/lumen-shared-export-data") followed by "-" and the effective user id, so each user has a
// block of their own. Its life follows the processes that have it attached, counted by the
// kernel through open-file-description locks on the object itself, so a process that dies
// without detaching still stops counting: the first process to attach when no other is attached
// writes the initial values, and the last to detach removes the object, while the name is still
// that object's. A child forked without exec is counted as a process of its own when a
// descriptor is free at the fork; otherwise it shares its parent's count, and the object is left
// behind once both have left.
//
// An existing object is used only when it belongs to this user, has mode 0600 and the block's
// size; a new one is created exclusively with mode 0600, its page reserved before it is written.
// The descriptors kept of it are 3 or above. Attaching and detaching wait for the object's lock
// about two seconds at most. A refusal or a lock that stays busy is told in one line on standard
// error.

#include <atomic>
#include <cstdint>
#include <string>

enum class ExportSlot : unsigned {
    HighLimitThresholdStatusRegister,  // offset 0x00
    X_AxisStatus,
    Y_AxisStatus,
    NewUpdate,
    X_AxisSensorValue0,  // offset 0x10
    X_AxisSensorValue1,
    X_AxisSensorValue2,
    X_AxisSensorValue3,
    X_AxisSensorValue4,
    Y_AxisSensorValue0,  // offset 0x24
    Y_AxisSensorValue1,
    Y_AxisSensorValue2,
    Y_AxisSensorValue3,
    Y_AxisSensorValue4,
    Y_AxisSensorValue5,
    Y_AxisSensorValue6,
};

struct SharedExportData {
    std::int32_t slots[16];
};
static_assert(sizeof(SharedExportData) == 64);
static_assert(std::atomic_ref<std::int32_t>::is_always_lock_free);

std::string sharedExportDataName();

// Attaches this process to the block, creating it with the initial values when no other process
// has it attached. Null when the object is refused, cannot be made or mapped, or stays locked.
SharedExportData* attachSharedExportData();
void detachSharedExportData();

// One aligned 32-bit access each. Acquire and release cost nothing more than plain moves on the
// machines we build for, and let clients that agree on an order (values first, then NewUpdate)
// rely on it.
inline std::int32_t loadExportSlot(SharedExportData& data, ExportSlot slot) {
    return std::atomic_ref(data.slots[static_cast<unsigned>(slot)]).load(std::memory_order_acquire);
}

inline void storeExportSlot(SharedExportData& data, ExportSlot slot, std::int32_t value) {
    std::atomic_ref(data.slots[static_cast<unsigned>(slot)])
        .store(value, std::memory_order_release);
}
