#pragma once

#include <Qt>

class QComboBox;

namespace tessel {

// Type-ahead for an editable combo box, called from its key-press handler with the key code.
// A printable key replaces the selection, the first item beginning with the text so far is
// selected and the part it adds is highlighted; with no such item the typed text stands in
// the box and no item is selected. keyCode becomes 0 so the box does not insert the key
// itself. Codes up to 32 (space and control keys) pass through untouched.
void ComboAutoComplete(QComboBox* box, int& keyCode, Qt::CaseSensitivity comparison);

}  // namespace tessel
