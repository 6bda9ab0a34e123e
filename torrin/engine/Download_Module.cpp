/*
 * Runs the boot-loader steps of a download over one Link: erasing, sending the code page by page
 * or record by record, reading it back, sending data-flash lines, the security byte and the
 * bootload byte. Each step builds its frames with the Protocol helpers and sends them through
 * Link::Exchange or Link::Acknowledged, so late replies and line resynchronisation are handled
 * there. The code steps work from a HexFile that has already been read and do nothing when it has
 * problems. Steps that loop over frames drive the shared progress bar and hide it when they
 * finish.
 */
#include "Download_Module.h"

#include <algorithm>

#include "CodeImage.h"
#include "DataFile.h"
#include "HexFile.h"

namespace torrin {

namespace {

// Index of the last code page; VerifyCode uses it both as its loop bound and as the progress
// maximum.
constexpr int kLastPage = kPageCount - 1;

// Shows the bar first, then its range, then the start value.
void ShowProgressFirst(ProgressBar& bar, float max) {
    bar.SetVisible(true);
    bar.SetMin(0);
    bar.SetMax(max);
    bar.SetValue(bar.Min());
}

// Sets the range and start value first, then shows the bar.
void ShowProgressLast(ProgressBar& bar, float max) {
    bar.SetMin(0);
    bar.SetMax(max);
    bar.SetValue(bar.Min());
    bar.SetVisible(true);
}

// Succeeds only when the full kReadBackLength-byte reply arrives in time and begins with the
// expected page's bytes; a missing reply and a differing one both count as a mismatch.
bool ReadBackMatches(Link& link, const CodeImage& image, int page) {
    const auto& expected = image.PageAt(page);
    const auto matches = [&](std::span<const std::uint8_t> reply) {
        return std::equal(expected.begin(), expected.end(), reply.begin());
    };
    return link.Exchange(ReadBackFrame(page), kReadBackLength, matches) == Reply::Expected;
}

}  // namespace

bool EraseFlash(Link& link) {
    return link.Acknowledged(EraseFrame(link.g.EraseCodeAndData));
}

bool QuickDownloadCode(Link& link, const HexFile& file) {
    if (!file.Accepted()) return false;
    const auto image = BuildCodeImage(file);
    // The maximum is the number of non-blank pages, so the bar is full once every one of them has
    // been sent.
    ShowProgressFirst(link.progress, static_cast<float>(image.NonBlankPages()));
    int sent = 0;
    bool acknowledged = true;
    for (int page = 0; page < kPageCount && acknowledged; ++page) {
        // Blank pages are neither sent nor counted, so they do not move the bar.
        if (image.IsBlank(page)) continue;
        acknowledged = link.Acknowledged(QuickPageFrame(page, image.PageAt(page)));
        // A refused page still advances the bar; the loop condition then stops at the next page.
        link.progress.SetValue(static_cast<float>(++sent));
    }
    link.progress.SetVisible(false);
    return acknowledged;
}

bool DownloadCode(Link& link, const HexFile& file) {
    if (!file.Accepted()) return false;
    // The closing end record is not passed; every other line is, sent or skipped.
    auto passing = file.records.size();
    // The end record is dropped only when it is the last entry; for example, 10 records ending in
    // an end record give a bar maximum of 9.
    if (passing > 0 && file.records.back().kind == RecordKind::End) --passing;
    ShowProgressFirst(link.progress, static_cast<float>(passing));
    bool acknowledged = true;
    for (std::size_t k = 0; k < passing; ++k) {
        const auto& entry = file.records[k];
        // Once a frame is refused, later data records are no longer sent, but the loop still runs
        // to the end and moves the bar; non-data records only move it.
        if (entry.kind == RecordKind::Data && acknowledged) {
            acknowledged =
                link.Acknowledged(WriteCodeFrame(entry.record.address, entry.record.data));
        }
        link.progress.SetValue(static_cast<float>(k + 1));
    }
    link.progress.SetVisible(false);
    return acknowledged;
}

bool VerifyCode(Link& link, const HexFile& file) {
    if (!file.Accepted()) return false;
    const auto image = BuildCodeImage(file);
    ShowProgressFirst(link.progress, static_cast<float>(kLastPage));
    int failures = 0;
    int page = 0;
    bool result = true;
    // A failed read-back retries the same page, and failures add up across pages, so 20 failures
    // in total end the check.
    while (page <= kLastPage) {
        if (ReadBackMatches(link, image, page)) {
            ++page;
        } else if (++failures == kVerifyFailureLimit) {
            result = false;
            // Moving past the last page leaves the loop with a False result.
            page = kLastPage + 1;
        }
        // The bar shows the last page that matched, so it reaches kLastPage, its maximum, only
        // after the last page matches; for example, after page 0 matches it shows 0.
        if (page > 0) link.progress.SetValue(static_cast<float>(page - 1));
    }
    link.progress.SetVisible(false);
    return result;
}

bool DownloadData(Link& link, const DataFile& file) {
    if (!file.Accepted()) return false;
    ShowProgressLast(link.progress, static_cast<float>(file.lines.size()));
    bool result = true;
    int sent = 0;
    for (const auto& line : file.lines) {
        // A refused line only marks the result False; the remaining lines are still sent.
        if (!link.Acknowledged(DataPageFrame(line.page, line.bytes))) result = false;
        link.progress.SetValue(static_cast<float>(++sent));
    }
    link.progress.SetVisible(false);
    return result;
}

bool DownloadSecurityBits(Link& link, std::int16_t securityByte) {
    // Only the arrival of the page write's reply counts here, not what it says.
    const auto pageWrite = DataPageFrame(0, {0xFF, 0xFF, 0xFF, 0xFF});
    // Only a reply that did not arrive stops the step; an unexpected reply still lets the security
    // frame go out.
    if (link.Exchange(pageWrite, kAckLength, IsAcknowledgement) == Reply::Missing) return false;
    // Only the low byte of securityByte is sent.
    return link.Acknowledged(SecurityFrame(static_cast<std::uint8_t>(securityByte)));
}

bool SetBootloadMode(Link& link, std::uint8_t bootloadByte) {
    // Returns False without sending anything when the part has no bootload option.
    if (!link.g.BootloadOption) return false;
    return link.Acknowledged(BootloadFrame(bootloadByte));
}

}  // namespace torrin
