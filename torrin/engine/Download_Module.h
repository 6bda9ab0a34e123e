#pragma once
// The boot-loader procedures of a download: erasing, sending the code (page by page or record by
// record), verifying it, the data-flash lines, the security bits and the bootload mode.

#include <cstdint>
#include <string>

#include "Link.h"

namespace torrin {

inline constexpr int kVerifyFailureLimit = 20;

// Erases code and data flash ('A') or the code flash only ('C'), as EraseCodeAndData says.
bool EraseFlash(Link& link);

struct HexFile;

// The code downloads send nothing from a file with problems. Each stops sending at the first
// frame the part does not acknowledge and returns whether every frame was acknowledged; the
// caller keeps the download's outcome.

// Sends every non-blank page of the file's image.
bool QuickDownloadCode(Link& link, const HexFile& file);

// Sends one 'W' frame per data record.
bool DownloadCode(Link& link, const HexFile& file);

// Reads every code page back and compares it with the file's image; False after 20 failed
// read-backs over the whole image.
bool VerifyCode(Link& link, const HexFile& file);

struct DataFile;

// One 'E' frame per data line; a refused frame makes the result False but the rest is still
// sent. Sends nothing from a file with a problem.
bool DownloadData(Link& link, const DataFile& file);

// Sets data page 0 to FF FF FF FF, then programs the security byte.
bool DownloadSecurityBits(Link& link, std::int16_t securityByte);

// 0xFE enables the bootload mode, 0xFF disables it; sends nothing for parts without it.
bool SetBootloadMode(Link& link, std::uint8_t bootloadByte);

}  // namespace torrin
