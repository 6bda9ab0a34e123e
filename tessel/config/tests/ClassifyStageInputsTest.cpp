#include <gtest/gtest.h>

#include "ClassifyStageInputs.h"

namespace tessel {
namespace {

struct Case {
    const char* what;
    std::int32_t first, second;
    StageInputs expected;
};

TEST(ClassifyStageInputs, CountsEachInputByItsConnection) {
    const Case cases[] = {
        {"all on bias", 0xFFFF, 0xFFFF, {0, 0, false}},
        {"all floating: every input on both sides", 0, 0, {13, 13, true}},
        {"CIN0 plus, CIN12 minus", 0x3FFE, 0x07FF, {1, 1, false}},
        {"CIN6 and CIN7 plus", 0x2FFF, 0x0FFE, {2, 0, false}},
        {"all minus", 0x1555, 0x0555, {0, 13, false}},
        {"all plus", 0x2AAA, 0x0AAA, {13, 0, false}},
        {"one float among plus inputs", 0x2AA8, 0x0FFF, {7, 1, true}},
        // Read as fields, bits 15-14 of the first would be a "- Input" and bits 13-12 and 15-14
        // of the second a "+ Input" and a "- Input"; cleared, they would be two "Float"s.
        {"unused bits set are not looked at", 0x7FFF, 0x6FFF, {0, 0, false}},
        {"unused bits clear are not looked at", 0x3FFF, 0x0FFF, {0, 0, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyStageInputs(c.first, c.second), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace tessel
