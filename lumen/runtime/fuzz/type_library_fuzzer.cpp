// The type-library text on any input: a refusal names the line it failed at; what is accepted
// names only known types as a coclass's interfaces, keeps accessors to interfaces, and, written
// back in the text form, reads the same.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/TypeLibraryData.h"
#include "testing/FuzzCheck.h"

namespace {

// Lines as a line-by-line reader meets them: a last line without its end counts.
std::size_t lineCount(const std::string& text) {
    // Counts newlines and adds one for a last line that has none. Example: "a\nb" has one newline
    // and ends in 'b', so 2 lines; "a\n" is 1 line; "" is 0.
    const auto ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return ends + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// Every refusal must start with "type library"; only one that starts with "type library line "
// carries a number, and that number must be a line of the text. Refusals of any other form pass
// after the first check.
void requireRefusalNamesALine(const std::string& error, const std::string& text) {
    const std::string prefix = "type library line ";
    fuzzRequire(error.starts_with("type library"), "a refusal says what it refused");
    if (!error.starts_with(prefix)) return;
    // strtoul reads the digits after the prefix and stops at the first other character; no digits
    // yield 0, which the range check below rejects.
    const auto line = std::strtoul(error.c_str() + prefix.size(), nullptr, 10);
    fuzzRequire(line >= 1 && line <= lineCount(text), "the line named is a line of the text");
}

// A word as the text form reads it back: quoted when it holds a blank or is empty.
std::string word(const std::string& text) {
    // A text is written bare only when it is not empty and holds no space or tab. Example: Name
    // stays Name, while "two words" and an empty doc string are written in quotes so the field
    // keeps its place.
    const bool plain = !text.empty() && text.find_first_of(" \t") == std::string::npos;
    return plain ? text : '"' + text + '"';
}

std::string hex(unsigned long value) {
    char digits[17];
    // The LCID is written in upper-case hex with no prefix, as the library line expects; 17 bytes
    // hold the 16 digits of a 64-bit value and the terminator. Example: 0x409 gives "409".
    std::snprintf(digits, sizeof digits, "%lX", value);
    return digits;
}

std::string typeKeyword(TYPEKIND kind) {
    // Any kind other than a dispinterface or an interface is written as a coclass.
    return kind == TKIND_DISPATCH    ? "dispinterface"
           : kind == TKIND_INTERFACE ? "interface"
                                     : "coclass";
}

std::string attributes(const TypeData& type) {
    std::string text;
    if (type.flags & TYPEFLAG_FDUAL) text += " dual";
    if (type.flags & TYPEFLAG_FOLEAUTOMATION) text += " oleautomation";
    if (type.flags & TYPEFLAG_FCANCREATE) text += " creatable";
    for (const auto& implemented : type.implemented) {
        // An implemented type whose flags hold IMPLTYPEFLAG_FSOURCE is written as "source Name";
        // any other is written as "default Name".
        text += (implemented.flags & IMPLTYPEFLAG_FSOURCE ? " source " : " default ") +
                word(implemented.name);
    }
    return text;
}

std::string textOf(const TypeLibraryData& library) {
    // The library line comes first, then each type's line followed at once by its accessor lines,
    // so that each propget or propput is read back under the type it came from. Every accessor's
    // type is written as "long".
    std::string text = "library " + guidToString(library.guid) + ' ' + word(library.name) + ' ' +
                       std::to_string(library.majorVersion) + '.' +
                       std::to_string(library.minorVersion) + ' ' + hex(library.lcid) + ' ' +
                       word(library.docString) + '\n';
    for (const auto& type : library.types) {
        text += typeKeyword(type.kind) + ' ' + guidToString(type.guid) + ' ' + word(type.name) +
                ' ' + word(type.docString) + attributes(type) + '\n';
        for (const auto& function : type.functions) {
            text += (function.invokeKind == INVOKE_PROPERTYGET ? "propget " : "propput ") +
                    std::to_string(function.memid) + ' ' + word(function.name) + " long " +
                    std::to_string(function.vtableSlot) + ' ' + word(function.docString) + '\n';
        }
    }
    return text;
}

bool sameFunction(const FunctionData& a, const FunctionData& b) {
    return a.memid == b.memid && a.invokeKind == b.invokeKind && a.name == b.name &&
           a.vtableSlot == b.vtableSlot && a.docString == b.docString;
}

bool sameType(const TypeData& a, const TypeData& b) {
    // Functions and implemented types are compared in order and must match in count, so a
    // reordering or a dropped entry fails the round trip.
    return a.kind == b.kind && a.guid == b.guid && a.name == b.name && a.docString == b.docString &&
           a.flags == b.flags && std::ranges::equal(a.functions, b.functions, sameFunction) &&
           std::ranges::equal(a.implemented, b.implemented, [](const auto& x, const auto& y) {
               return x.name == y.name && x.flags == y.flags;
           });
}

bool sameLibrary(const TypeLibraryData& a, const TypeLibraryData& b) {
    return a.guid == b.guid && a.name == b.name && a.majorVersion == b.majorVersion &&
           a.minorVersion == b.minorVersion && a.lcid == b.lcid && a.docString == b.docString &&
           std::ranges::equal(a.types, b.types, sameType);
}

void requireAccepted(const TypeLibraryData& library) {
    for (const auto& type : library.types) {
        // An accessor on a dispinterface or coclass means the parser attached it to the wrong
        // type.
        fuzzRequire(type.functions.empty() || type.kind == TKIND_INTERFACE,
                    "accessors belong to interfaces");
        for (const auto& implemented : type.implemented) {
            // indexOf must find each name a coclass lists as default or source.
            fuzzRequire(library.indexOf(implemented.name).has_value(),
                        "a coclass names only types of the library");
        }
    }
    std::string error;
    // The library is rewritten from its parsed fields and read again, and every field must come
    // back equal.
    const auto again = parseTypeLibrary(textOf(library), error);
    fuzzRequire(again.has_value(), "a library written back in the text form is taken");
    fuzzRequire(sameLibrary(*again, library), "a library written back reads the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    // Each input ends in exactly one of the two checks: an accepted library is checked for its
    // content and round trip, a refusal for the line it names.
    const auto library = parseTypeLibrary(text, error);
    if (library) {
        requireAccepted(*library);
    } else {
        requireRefusalNamesALine(error, text);
    }
    return 0;
}
