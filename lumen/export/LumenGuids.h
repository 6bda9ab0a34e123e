#pragma once
// The four fixed identities of the Lumen server, shared by its code, its registration and its
// type library.

#include "runtime/Com.h"

// {EADEDCF1-696C-4C18-B60A-C02DD2042DE6}
constexpr CLSID CLSID_Export{
    0xEADEDCF1, 0x696C, 0x4C18, {0xB6, 0x0A, 0xC0, 0x2D, 0xD2, 0x04, 0x2D, 0xE6}};
// {26B51850-5431-4738-BB84-529B17834340}
constexpr IID IID_IExport{
    0x26B51850, 0x5431, 0x4738, {0xBB, 0x84, 0x52, 0x9B, 0x17, 0x83, 0x43, 0x40}};
// {9BD6DF97-8FEA-4CF9-AC1D-DA2DCA59758C}
constexpr IID DIID__IExportEvents{
    0x9BD6DF97, 0x8FEA, 0x4CF9, {0xAC, 0x1D, 0xDA, 0x2D, 0xCA, 0x59, 0x75, 0x8C}};
// {DD20E3B4-C6AA-4F2B-9337-A30D9D9E52F5}
constexpr GUID LIBID_LUMENLib{
    0xDD20E3B4, 0xC6AA, 0x4F2B, {0x93, 0x37, 0xA3, 0x0D, 0x9D, 0x9E, 0x52, 0xF5}};

constexpr const char* kExportProgId = "Lumen.Export.1";
constexpr const char* kExportVersionIndependentProgId = "Lumen.Export";
