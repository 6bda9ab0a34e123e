/*
 * Parses the line-oriented text form of a type library into TypeLibraryData. Each line is split
 * into words, blank lines and those whose first word starts with '#' are skipped, and the first
 * word picks the line's kind. One library line must come before any type line. propget and propput
 * lines attach to the latest type line, which must be an interface. finish then checks that every
 * coclass default or source names a known type. The first bad line stops parsing and is reported
 * with its 1-based number.
 */
#include "runtime/TypeLibraryData.h"

#include <charconv>
#include <sstream>

namespace {

// Splits a line into words; a quoted text is one word without its quotes.
std::optional<std::vector<std::string>> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    // A quote opens a word only at a word's start: ab"c is one word, while "a"b gives "a" then
    // "b". An unclosed quote fails the whole line.
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line[i] == '"') {
            const auto close = line.find('"', i + 1);
            if (close == std::string::npos) return std::nullopt;
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            const auto end = line.find_first_of(" \t", i);
            words.push_back(line.substr(i, end - i));
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return words;
}

// The whole word must be consumed and fit the type: "12x", an empty word, "70000" as a WORD, and
// "-1" for an unsigned type all fail.
template <typename Number>
std::optional<Number> numberOf(const std::string& word, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

class Parser {
public:
    bool parseLine(const std::vector<std::string>& words) {
        // The caller skips empty word lists, so words[0] exists.
        const std::string& what = words[0];
        if (what == "library") return parseLibrary(words);
        if (what == "dispinterface") return parseType(words, TKIND_DISPATCH);
        if (what == "interface") return parseType(words, TKIND_INTERFACE);
        if (what == "coclass") return parseType(words, TKIND_COCLASS);
        if (what == "propget") return parseFunction(words, INVOKE_PROPERTYGET);
        if (what == "propput") return parseFunction(words, INVOKE_PROPERTYPUT);
        return false;
    }

    std::optional<TypeLibraryData> finish() {
        if (!haveLibrary_) return std::nullopt;
        for (const TypeData& type : library_.types) {
            for (const ImplementedType& implemented : type.implemented) {
                if (!library_.indexOf(implemented.name)) return std::nullopt;
            }
        }
        return library_;
    }

private:
    // Exactly six words: library, GUID, name, major.minor, hex locale, help string. "1.0" gives 1
    // and 0, and "409" gives 0x409; a second library line fails.
    bool parseLibrary(const std::vector<std::string>& words) {
        if (haveLibrary_ || words.size() != 6) return false;
        const auto guid = guidFromString(words[1]);
        const auto dot = words[3].find('.');
        if (!guid || dot == std::string::npos) return false;
        const auto major = numberOf<WORD>(words[3].substr(0, dot));
        const auto minor = numberOf<WORD>(words[3].substr(dot + 1));
        const auto lcid = numberOf<LCID>(words[4], 16);
        if (!major || !minor || !lcid) return false;
        library_ = TypeLibraryData{*guid, words[2], *major, *minor, *lcid, words[5], {}};
        haveLibrary_ = true;
        return true;
    }

    // At least four words: kind, GUID, name, help string, then attributes. A dispinterface is
    // always marked dispatchable.
    bool parseType(const std::vector<std::string>& words, TYPEKIND kind) {
        if (!haveLibrary_ || words.size() < 4) return false;
        const auto guid = guidFromString(words[1]);
        if (!guid) return false;
        TypeData type{kind, *guid, words[2], words[3], 0, {}, {}};
        if (kind == TKIND_DISPATCH) type.flags |= TYPEFLAG_FDISPATCHABLE;
        for (std::size_t i = 4; i < words.size(); ++i) {
            if (!parseAttribute(words, i, type)) return false;
        }
        library_.types.push_back(std::move(type));
        return true;
    }

    // Each attribute must suit the type's kind, or the line fails. default and source consume the
    // next word as the implemented type's name by advancing i; source sets both the default and
    // source flags.
    static bool parseAttribute(const std::vector<std::string>& words, std::size_t& i,
                               TypeData& type) {
        const std::string& word = words[i];
        if (word == "dual" && type.kind == TKIND_INTERFACE) {
            type.flags |= TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE;
        } else if (word == "oleautomation" && type.kind == TKIND_INTERFACE) {
            type.flags |= TYPEFLAG_FOLEAUTOMATION;
        } else if (word == "creatable" && type.kind == TKIND_COCLASS) {
            type.flags |= TYPEFLAG_FCANCREATE;
        } else if ((word == "default" || word == "source") && type.kind == TKIND_COCLASS &&
                   i + 1 < words.size()) {
            const INT flags = word == "default" ? IMPLTYPEFLAG_FDEFAULT
                                                : IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
            type.implemented.push_back({words[++i], flags});
        } else {
            return false;
        }
        return true;
    }

    bool parseFunction(const std::vector<std::string>& words, INVOKEKIND kind) {
        // Accepts only the shape propget|propput memid name long slot doc, added to the latest
        // type. A slot of 0 is allowed, but one above kMaxVtableSlot is refused.
        if (library_.types.empty() || words.size() != 6 || words[3] != "long") return false;
        TypeData& owner = library_.types.back();
        const auto memid = numberOf<MEMBERID>(words[1]);
        const auto slot = numberOf<unsigned>(words[4]);
        if (owner.kind != TKIND_INTERFACE || !memid || !slot || *slot > kMaxVtableSlot) {
            return false;
        }
        owner.functions.push_back({*memid, kind, words[2], *slot, words[5]});
        return true;
    }

    TypeLibraryData library_{};
    bool haveLibrary_ = false;
};

}  // namespace

// Exact, case-sensitive match; the first type with the name wins.
std::optional<std::size_t> TypeLibraryData::indexOf(const std::string& typeName) const {
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (types[i].name == typeName) return i;
    }
    return std::nullopt;
}

std::optional<TypeLibraryData> parseTypeLibrary(const std::string& text, std::string& error) {
    Parser parser;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const auto words = wordsOf(line);
        // A quoted first word beginning with '#' also marks a comment, since the quotes are gone
        // by now.
        if (words && (words->empty() || words->front().starts_with('#'))) continue;
        if (!words || !parser.parseLine(*words)) {
            error = "type library line " + std::to_string(number) + ": " + line;
            return std::nullopt;
        }
    }
    auto library = parser.finish();
    if (!library) error = "type library: no library line, or a coclass names an unknown type";
    return library;
}
