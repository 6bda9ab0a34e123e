/*
 * Turns registers 0x000-0x004 into the nine timing texts. Decode maps each raw field through a
 * lookup table or a clamp, ComputeTimingFigures derives the full-power period Tf and the low-power
 * period Tl from those numbers, and FormatFixed lays out every figure. FormatFixed rounds the
 * 15-significant-digit decimal text of a value with digit-string arithmetic, not its binary value,
 * so 0.00125 rounds as written.
 */
#include "TimingFigures.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "ChipRegisters.h"
#include "NumberText.h"

namespace tessel {

namespace {

// The chip's conversion clock: one decimation step of a conversion takes 1/250000 s.
constexpr double kBaseRate = 250000.0;

struct DecodedRegisters {
    double D, S, C, K, L, F, Pf, Pl, W, Rf, Rl;
};

DecodedRegisters Decode(const std::array<std::int32_t, 5>& r) {
    // Fields index these four-entry tables directly; DECIMATION 2 and 3 both give 64.
    static constexpr double kDecimation[] = {256, 128, 64, 64};
    static constexpr double kConvDelay[] = {0.2, 0.4, 0.6, 0.8};
    static constexpr double kFpSkip[] = {3, 7, 15, 31};
    static constexpr double kPowerDown[] = {1.25, 1.5, 1.75, 2};
    // FF_SKIP_CNT saturates at 11, and a proximity or low-power recalibration count of 0 counts as
    // 1.
    auto atMost11 = [](int v) { return v > 11 ? 11 : v; };
    auto atLeast1 = [](int v) { return v == 0 ? 1 : v; };
    using namespace chip;
    DecodedRegisters d{};
    d.D = kDecimation[GetField(r[0], DECIMATION)];
    d.S = SequenceLastStage(r[0]);
    d.C = kConvDelay[GetField(r[0], LP_CONV_DELAY)];
    d.K = kFpSkip[GetField(r[1], AVG_FP_SKIP)];
    d.L = GetField(r[1], AVG_LP_SKIP);
    d.F = atMost11(GetField(r[2], FF_SKIP_CNT));
    d.Pf = atLeast1(GetField(r[2], FP_PROXIMITY_CNT));
    d.Pl = atLeast1(GetField(r[2], LP_PROXIMITY_CNT));
    d.W = kPowerDown[GetField(r[2], PWR_DOWN_TIMEOUT)];
    const int fpRecal = GetField(r[4], FP_PROXIMITY_RECAL);
    // FP_PROXIMITY_RECAL below 15, 0 included, counts as 15.
    d.Rf = fpRecal < 15 ? 15 : fpRecal;
    d.Rl = atLeast1(GetField(r[4], LP_PROXIMITY_RECAL));
    return d;
}

// Fifteen significant digits: the scientific form with fourteen digits after the point.
std::string FifteenDigitText(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    return std::string(buf, res.ptr);
}

double ParseNumber(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The value as it reads back from its decimal text of at most 15 significant digits.
double ThroughDecimalText(double value) {
    return ParseNumber(FifteenDigitText(value));
}

// Adds one to a string of decimal digits.
void Increment(std::string& digits) {
    // Carries leftward from the last digit; a string of all nines gains a leading 1, so "999"
    // becomes "1000" and "" becomes "1".
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

std::string TimesText(double value, int decimals, const char* unit) {
    return FormatFixed(value, decimals) + unit;
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
    const std::string sci = FifteenDigitText(value);  // [-]d.dddddddddddddde[+-]xx
    const bool negative = sci[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t ePos = sci.find('e');
    // The mantissa is the fifteen digits without sign or point, and the exponent places the point:
    // 999.995 gives 999995000000000 and 2.
    std::string mantissa = sci.substr(start, 1) + sci.substr(start + 2, ePos - start - 2);
    const int exponent = std::atoi(sci.c_str() + ePos + 1);

    // Digits kept: those before the point (exponent + 1) and the decimals.
    const int keep = exponent + 1 + decimals;
    std::string scaled;
    // For 999.995 with 2 decimals keep is 5: "99999" followed by a 5 rounds up to "100000". A
    // negative keep leaves nothing, as the value is below half the last decimal; keep 0 rounds on
    // the leading digit alone, so 0.00005 with 4 decimals gives "1".
    if (keep >= 0) {
        if (static_cast<std::size_t>(keep) >= mantissa.size()) {
            scaled = mantissa + std::string(keep - mantissa.size(), '0');
        } else {
            scaled = mantissa.substr(0, keep);
            if (mantissa[keep] >= '5') Increment(scaled);
        }
    }
    // An all-zero or empty string is emptied; the padding then gives "00013" for "13" with 4
    // decimals, read as 0.0013.
    scaled.erase(0, std::min(scaled.find_first_not_of('0'), scaled.size()));
    if (scaled.size() < static_cast<std::size_t>(decimals) + 1)
        scaled.insert(0, decimals + 1 - scaled.size(), '0');

    std::string text = scaled.substr(0, scaled.size() - decimals);
    if (decimals > 0) text += "." + scaled.substr(scaled.size() - decimals);
    // A value that rounds to zero drops its sign, so -0.00001 shows as "0.00".
    const bool isZero = scaled.find_first_not_of('0') == std::string::npos;
    return (negative && !isZero ? "-" : "") + text;
}

TimingFigures ComputeTimingFigures(const std::array<std::int32_t, 5>& registers) {
    const DecodedRegisters d = Decode(registers);
    // Three decimation steps in seconds: with all registers zero D is 256 and T is 768/250000 s,
    // 3.072 ms.
    const double T = (d.D * 3) * (1 / kBaseRate);
    const double Tf = T * (d.S + 1) * (d.F + 1);
    // Tf / (F + 1) cancels the fast FIFO skip, so FF_SKIP_CNT changes no low-power figure; all
    // registers zero give 0.003072 + 0.2 = 0.203072 s, shown as 203.07ms.
    const double Tl = ThroughDecimalText(Tf / (d.F + 1) + d.C);

    TimingFigures f;
    f.NMFastUp = TimesText(Tf * 1000, 2, "ms");
    f.NMSlowUp = TimesText(d.K * Tf * 1000, 2, "ms");
    f.NMProxTim = TimesText(Tf * d.Pf * 16, 4, "s");
    f.NMRecalTim = TimesText(Tf * d.Rf, 4, "s");
    // The power-down time builds on the proximity timeout as shown, not the unrounded one.
    f.NMPowDown = TimesText(LeadingNumber(f.NMProxTim) * d.W, 4, "s");
    f.LPFastUp = TimesText(Tl * 1000, 2, "ms");
    f.LPSlowUp = TimesText(Tl * (d.L + 1) * 1000, 2, "ms");
    f.LPProxTim = TimesText(Tl * (d.Pl * 4) + d.C, 4, "s");
    f.LPRecalTim = TimesText(d.Rl * Tl * 4, 4, "s");
    return f;
}

}  // namespace tessel
