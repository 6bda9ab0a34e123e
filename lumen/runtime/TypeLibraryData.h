#pragma once
// What a type library says, parsed from its text form.
//
// The text form is one entry a line, words separated by blanks, texts in double quotes:
//   library {GUID} Name major.minor lcid-in-hex "help string"
//   dispinterface {GUID} Name "help string"
//   interface {GUID} Name "help string" [dual] [oleautomation]
//   coclass {GUID} Name "help string" [creatable] [default Name] [source Name]
//   propget memid Name long vtable-slot "help string"
//   propput memid Name long vtable-slot "help string"
// A propget or propput line belongs to the interface above it; a dual interface derives from
// IDispatch. A line starting with "#" is a comment. A vtable slot is at most kMaxVtableSlot.

#include <optional>
#include <string>
#include <vector>

#include "runtime/Automation.h"

// A slot's byte offset (FUNCDESC::oVft) is a 16-bit number.
constexpr unsigned kMaxVtableSlot = 0x7FFF / sizeof(void*);

struct FunctionData {
    MEMBERID memid;
    INVOKEKIND invokeKind;
    std::string name;
    // Index of the accessor in the interface's vtable, IUnknown's three slots included.
    unsigned vtableSlot;
    std::string docString;
};

struct ImplementedType {
    std::string name;
    INT flags;
};

struct TypeData {
    TYPEKIND kind;
    GUID guid;
    std::string name;
    std::string docString;
    WORD flags;
    std::vector<FunctionData> functions;
    std::vector<ImplementedType> implemented;
};

struct TypeLibraryData {
    GUID guid;
    std::string name;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    std::string docString;
    std::vector<TypeData> types;

    std::optional<std::size_t> indexOf(const std::string& typeName) const;
};

// Fails on any line it does not understand, naming the line in `error`.
std::optional<TypeLibraryData> parseTypeLibrary(const std::string& text, std::string& error);
