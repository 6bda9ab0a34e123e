#pragma once
// How a register dialog binds its drop-down lists to the fields they edit: one table of the
// window's lists, each with its object name, its register field and its _Click procedure.
// The index of a list's chosen entry is its field's value.

#include <QObject>
#include <algorithm>
#include <cstdint>
#include <span>
#include <type_traits>

#include "ChipRegisters.h"
#include "FieldControls.h"

namespace tessel {

// The field a list edits.
struct ListField {
    int address;
    Field field;
};

template <class Window>
struct BoundList {
    FieldList* Window::* list;
    const char* name;
    ListField field;
    void (Window::*click)();
};

template <class Window>
using ListTable = std::span<const BoundList<Window>>;

// Creates in parent the lists of the register at address, in the table's order.
template <class Window>
void CreateBoundLists(Window& window, std::type_identity_t<ListTable<Window>> table, int address,
                      QWidget* parent) {
    for (const BoundList<Window>& entry : table) {
        if (entry.field.address == address) window.*entry.list = new FieldList(entry.name, parent);
    }
}

// Runs a list's _Click procedure whenever an entry is chosen, by the user or from code.
template <class Window>
void ConnectBoundLists(Window& window, std::type_identity_t<ListTable<Window>> table,
                       QObject* context) {
    for (const BoundList<Window>& entry : table) {
        QObject::connect(window.*entry.list, &QComboBox::currentIndexChanged, context,
                         [&window, click = entry.click](int index) {
                             if (index >= 0) (window.*click)();
                         });
    }
}

// Chooses in each list of the register at address the entry of its field in value, in the
// table's order; a field value beyond a list's entries chooses its last entry.
template <class Window>
void ShowBoundLists(Window& window, std::type_identity_t<ListTable<Window>> table, int address,
                    std::int32_t value) {
    for (const BoundList<Window>& entry : table) {
        if (entry.field.address != address) continue;
        FieldList* list = window.*entry.list;
        list->setCurrentIndex(std::min(GetField(value, entry.field.field), list->count() - 1));
    }
}

// The field a list of the table edits.
template <class Window>
const ListField& BoundField(std::type_identity_t<ListTable<Window>> table,
                            FieldList* Window::* list) {
    return std::find_if(table.begin(), table.end(),
                        [list](const BoundList<Window>& entry) { return entry.list == list; })
        ->field;
}

}  // namespace tessel
