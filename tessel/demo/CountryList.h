#pragma once
// The menu list that the board's slider and buttons scroll through: 146 countries in this
// order ("Congo" twice, "Poland " with its trailing blank).

#include <QListWidget>

namespace tessel {

// Empties the list, adds the countries and selects the first.
void FillCountryList(QListWidget* list);

}  // namespace tessel
