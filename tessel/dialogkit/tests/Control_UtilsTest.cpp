/*
 * Tests ComboAutoComplete, which completes a typed key code against an editable combo box's items.
 * The box inserts nothing and has no completer, so only the function under test changes its text.
 * Every index raised by currentIndexChanged is recorded in selections, so the tests check which
 * item was chosen, how often the change was raised, whether the key code was consumed and which
 * part of the text stays selected.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <vector>

#include "Control_Utils.h"

namespace tessel {
namespace {

class ComboAutoCompleteTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.setEditable(true);
        box.setInsertPolicy(QComboBox::NoInsert);
        box.setCompleter(nullptr);
        // The second "Shutdown Mode" at index 3 shows that the first matching item, index 1, wins.
        box.addItems({"Full Power", "Shutdown Mode", "Low Power", "Shutdown Mode"});
        QObject::connect(&box, &QComboBox::currentIndexChanged,
                         [this](int index) { selections.push_back(index); });
        // With the whole text selected, a typed key replaces it instead of extending it.
        box.lineEdit()->selectAll();
    }
    QComboBox box;
    std::vector<int> selections;
};

TEST_F(ComboAutoCompleteTest, TypingOverTheWholeTextSelectsTheFirstMatchEitherCase) {
    for (const int key : {int('s'), int('S')}) {
        box.setCurrentIndex(0);
        box.lineEdit()->selectAll();
        selections.clear();
        int code = key;
        ComboAutoComplete(&box, code, Qt::CaseInsensitive);
        // A code of 0 means the completion consumed the key.
        EXPECT_EQ(code, 0);
        EXPECT_EQ(box.currentIndex(), 1);
        EXPECT_EQ(selections, std::vector<int>{1});
        EXPECT_EQ(box.currentText(), "Shutdown Mode");
        // Only the completed part after the typed "S" stays selected, so the next key types over
        // it.
        EXPECT_EQ(box.lineEdit()->selectionStart(), 1);
        EXPECT_EQ(box.lineEdit()->selectedText(), "hutdown Mode");
    }
}

// The item found is selected as a click on it would select it: the change is raised also when
// that item was already the box's selection, here before and after a text that matched nothing.
TEST_F(ComboAutoCompleteTest, AMatchOfTheSelectedItemStillRaisesTheChange) {
    box.setCurrentIndex(1);
    selections.clear();
    for (const char* before : {"Shutdown Mode", "u"}) {
        box.setEditText(before);
        box.lineEdit()->selectAll();
        int code = 's';
        ComboAutoComplete(&box, code, Qt::CaseInsensitive);
        EXPECT_EQ(box.currentIndex(), 1);
        EXPECT_EQ(box.lineEdit()->text(), "Shutdown Mode");
        EXPECT_EQ(box.lineEdit()->selectedText(), "hutdown Mode");
    }
    // One change per key, though the index never left 1.
    EXPECT_EQ(selections, (std::vector<int>{1, 1}));
}

TEST_F(ComboAutoCompleteTest, NoMatchLeavesTheTypedTextWithNothingSelected) {
    int code = 'u';
    ComboAutoComplete(&box, code, Qt::CaseInsensitive);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(box.lineEdit()->text(), "u");
    // No item stays chosen, yet selections stays empty: no change is raised.
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_TRUE(selections.empty());
    EXPECT_FALSE(box.lineEdit()->hasSelectedText());
    EXPECT_EQ(box.lineEdit()->cursorPosition(), 1);
}

TEST_F(ComboAutoCompleteTest, TypingContinuesAfterTheCaret) {
    box.setEditText("Lo");
    // Without a selection the key goes in at the caret, so "Lo" becomes "Low", which matches index
    // 2.
    box.lineEdit()->setCursorPosition(2);
    int code = 'w';
    ComboAutoComplete(&box, code, Qt::CaseInsensitive);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.lineEdit()->text(), "Low Power");
    EXPECT_EQ(box.lineEdit()->selectedText(), " Power");
}

TEST_F(ComboAutoCompleteTest, CaseSensitiveComparisonMissesOtherCase) {
    int code = 'f';
    ComboAutoComplete(&box, code, Qt::CaseSensitive);
    // 'f' misses "Full Power" under a case-sensitive comparison, so the text is just the typed
    // key.
    EXPECT_EQ(box.lineEdit()->text(), "f");
    EXPECT_TRUE(selections.empty());
}

TEST_F(ComboAutoCompleteTest, SpaceAndControlKeysPassThrough) {
    // In ASCII these are backspace, carriage return, escape and space; each leaves code, text and
    // selection untouched.
    for (const int key : {8, 13, 27, 32}) {
        int code = key;
        ComboAutoComplete(&box, code, Qt::CaseInsensitive);
        EXPECT_EQ(code, key);
        EXPECT_EQ(box.lineEdit()->text(), "Full Power");
        EXPECT_EQ(box.lineEdit()->selectedText(), "Full Power");
    }
    EXPECT_TRUE(selections.empty());
}

}  // namespace
}  // namespace tessel
