/*
 * Defines the fixed-width integer aliases, HRESULT codes, the SUCCEEDED and FAILED tests, and the
 * GUID type that the other runtime headers build on. Result codes are written as unsigned hex and
 * turned into signed HRESULTs through makeHResult, so every failure code has its top bit set and
 * is negative. GUID equality compares the 16 bytes as two 64-bit words, and guidToString and
 * guidFromString give the braced text form the registry uses.
 */
#pragma once
// The base vocabulary of our COM-style runtime: result codes, GUIDs and the integer types
// that the interfaces are written in.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using LCID = std::uint32_t;

// The conversion keeps the bits: 0x80004005 becomes the negative int32 -2147467259.
constexpr HRESULT makeHResult(std::uint32_t code) {
    return static_cast<HRESULT>(code);
}

constexpr HRESULT S_OK = 0;
// S_FALSE is positive, so SUCCEEDED holds for it; a caller that needs exactly S_OK has to compare
// with S_OK.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = makeHResult(0x80004002);
constexpr HRESULT E_POINTER = makeHResult(0x80004003);
constexpr HRESULT E_FAIL = makeHResult(0x80004005);
constexpr HRESULT E_UNEXPECTED = makeHResult(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = makeHResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = makeHResult(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = makeHResult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = makeHResult(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = makeHResult(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = makeHResult(0x80040151);
constexpr HRESULT REGDB_E_CLASSNOTREG = makeHResult(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = makeHResult(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = makeHResult(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = makeHResult(0x800401F9);
constexpr HRESULT CONNECT_E_NOCONNECTION = makeHResult(0x80040200);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = makeHResult(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = makeHResult(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = makeHResult(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = makeHResult(0x80020006);
constexpr HRESULT DISP_E_BADINDEX = makeHResult(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = makeHResult(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = makeHResult(0x8002000F);
constexpr HRESULT TYPE_E_INVDATAREAD = makeHResult(0x80028018);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = makeHResult(0x8002801D);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = makeHResult(0x8002802B);
constexpr HRESULT TYPE_E_TYPEMISMATCH = makeHResult(0x80028CA0);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = makeHResult(0x80029C4A);

constexpr bool SUCCEEDED(HRESULT hr) {
    // Only the sign bit counts: 0 and 1 succeed, and any code with bit 31 set fails.
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    // std::bit_cast below needs GUID to be exactly 16 bytes with no padding; these four fields lay
    // out so, and a change that adds padding stops the comparison from compiling.
    std::array<std::uint8_t, 8> Data4;

    // As two 64-bit words: the member-wise comparison calls memcmp, on every Invoke.
    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        using Words = std::array<std::uint64_t, 2>;
        const auto x = std::bit_cast<Words>(a);
        const auto y = std::bit_cast<Words>(b);
        return x[0] == y[0] && x[1] == y[1];
    }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_NULL = GUID_NULL;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case, as the registry holds class ids.
std::string guidToString(const GUID& guid);
// Accepts the braced form in either case; nothing else.
std::optional<GUID> guidFromString(std::string_view text);
