/*
 * Checks colour arithmetic in three forms: colours packed into an int with one byte per lane and
 * alpha lowest, HSBColor objects, and color4f with float lanes. The packed tests run tables of
 * inputs through blend functions and compare exact bits, including factors outside 0 to 1. The
 * HSBColor tests go from RGB to hue, saturation and brightness with SetRGBColor and back with
 * BuildRGBColor, which reads the fields as they stand. Results outside a lane's range must be held
 * at its limits, because in a packed colour an overflow would change the neighbouring lanes.
 */
#include "engine/framework/QelColor.h"

#include "engine/framework/QelMath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The colour functions take int, but a constant such as 0xFF000080 is too large for a positive
// int. The cast keeps the bits, and results are cast back to unsigned before they are compared.
int rgba(unsigned v) {
    return static_cast<int>(v);
}

// One row for both gradation functions. At t = 0.5 the first row takes its lowest lane from 128 to
// 255: 191.5 is cut to 191, which is 0xBF.
struct BlendCase {
    unsigned c0, c1;
    float t;
    unsigned expected;
};

TEST(ColorBlend, GradationBlendsEachLaneAndHoldsItWithinAByte) {
    const std::vector<BlendCase> cases = {
        {0xFF000080, 0x00FF00FF, 0.5f, 0x7F7F00BF},
        {0x10203040, 0x50607080, 0.0f, 0x10203040},
        {0x10203040, 0x50607080, 1.0f, 0x50607080},
        {0x10203040, 0x50607080, 0.25f, 0x20304050},
        {0xFFFFFFFF, 0xFFFFFFFF, 0.3f, 0xFFFFFFFF},
        // Overshooting t past either key: lanes stop at 255 and at 0, never
        // spilling a negative value into the neighbouring lanes.
        {0x00804020, 0xFF80C0E0, 2.0f, 0xFF80FFFF},
        {0x00804020, 0xFF80C0E0, -1.0f, 0x00800000},
        {0x80808080, 0x00000000, 3.0f, 0x00000000},
    };
    for (const BlendCase& c : cases) {
        EXPECT_EQ(static_cast<unsigned>(CalcGradationColor(rgba(c.c0), rgba(c.c1), c.t)), c.expected)
            << std::hex << c.c0 << " " << c.c1 << " t=" << c.t;
        // The second function has to agree with the first on the same rows, so a change to one
        // must be made in the other.
        EXPECT_EQ(static_cast<unsigned>(CalcGradationColorRGBA(rgba(c.c0), rgba(c.c1), c.t)), c.expected);
    }
}

TEST(ColorBlend, CrossFadeWeightsBothColours) {
    struct Case {
        unsigned c0, c1;
        float t, d;
        unsigned expected;
    };
    // The second colour is weighted by t and the first by (1 - t - d) / (1 - d). With d = 0 that
    // is a plain blend. A larger d makes the first colour vanish earlier, at t = 1 - d, so the
    // weights can add up to less than 1 and the result is darker: in the 0.25 and 0.5 row, 0.25 x
    // 64 + 0.5 x 128 = 80, which is 0x50.
    const std::vector<Case> cases = {
        {0x12345678, 0xABCDEF01, 0.0f, 0.0f, 0x12345678},
        {0xFFFFFFFF, 0x00000000, 0.0f, 0.0f, 0xFFFFFFFF},
        {0x12345678, 0xABCDEF01, 1.0f, 0.0f, 0xABCDEF01},
        // w0 = (1 - 0.25 - 0.5) / 0.5 = 0.5; lanes 0.25 x c1 + 0.5 x c0
        {0x80808080, 0x40404040, 0.25f, 0.5f, 0x50505050},
        // The first colour has faded out once t + d reaches 1.
        {0x80808080, 0x40404040, 0.5f, 0.5f, 0x20202020},
        // d of 1 or more drops c0 instead of dividing by zero.
        {0x80808080, 0x40404040, 0.5f, 1.0f, 0x20202020},
        {0x80808080, 0x40404040, 0.0f, 1.5f, 0x00000000},
        // Sums above 255 are held there.
        {0xFFFFFFFF, 0xFFFFFFFF, 0.5f, 0.0f, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<unsigned>(CalcCrossFadeColor(rgba(c.c0), rgba(c.c1), c.t, c.d)), c.expected)
            << std::hex << c.c0 << " " << c.c1 << " t=" << c.t << " d=" << c.d;
    }
}

TEST(ColorBlend, BrightnessChangeKeepsAlpha) {
    EXPECT_EQ(static_cast<unsigned>(CalcBRIChangeColor(rgba(0x808080FF), 2.0f)), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<unsigned>(CalcBRIChangeColor(rgba(0x12345678), 0.0f)), 0x00000078u);
    EXPECT_EQ(static_cast<unsigned>(CalcBRIChangeColor(rgba(0xFF000040), 0.5f)), 0x7F000040u);
    // Pure blue stays pure at factor 4: the brightness is held at 255 and the empty lanes remain
    // 0. A negative factor, as in the next line, ends at black with its alpha untouched.
    EXPECT_EQ(static_cast<unsigned>(CalcBRIChangeColor(rgba(0x0000FF00), 4.0f)), 0x0000FF00u);
    EXPECT_EQ(static_cast<unsigned>(CalcBRIChangeColor(rgba(0x40404011), -1.0f)), 0x00000011u);
    // Factor 1 keeps a mixed colour within the integer rounding of the conversion.
    const unsigned c = 0xC86432AA;
    const unsigned out = static_cast<unsigned>(CalcBRIChangeColor(rgba(c), 1.0f));
    // Starts at bit 8 to leave out alpha, which is not converted and must match exactly below.
    for (int shift = 8; shift < 32; shift += 8) {
        EXPECT_LE(std::abs(static_cast<int>((out >> shift) & 0xFF) - static_cast<int>((c >> shift) & 0xFF)),
                  1)
            << shift;
    }
    EXPECT_EQ(out & 0xFF, 0xAAu);
}

TEST(HsbColor, SetRGBColorDerivesHueSaturationAndBrightness) {
    struct Case {
        int r, g, b;
        float hue, saturation, brightness;
    };
    // Hue is in degrees, saturation and brightness run from 0 to 255. For (255, 0, 51) the hue is
    // 60 x (0 - 51) / 255 = -12, wrapped to 348. For (200, 100, 100) the saturation is 255 x 100 /
    // 200 = 127.5. Grey has no hue and black would divide by zero, so both give 0 there.
    const std::vector<Case> cases = {
        {255, 0, 0, 0, 255, 255},        {0, 255, 0, 120, 255, 255},   {0, 0, 255, 240, 255, 255},
        {255, 255, 0, 60, 255, 255},     {0, 255, 255, 180, 255, 255}, {255, 0, 255, 300, 255, 255},
        {255, 0, 51, 348, 255, 255},     {100, 100, 100, 0, 0, 100},   {0, 0, 0, 0, 0, 0},
        {200, 100, 100, 0, 127.5f, 200},
    };
    for (const Case& c : cases) {
        HSBColor h;
        h.SetRGBColor(c.r, c.g, c.b);
        EXPECT_FLOAT_EQ(h.hue, c.hue) << c.r << "," << c.g << "," << c.b;
        EXPECT_FLOAT_EQ(h.saturation, c.saturation);
        EXPECT_FLOAT_EQ(h.brightness, c.brightness);
        EXPECT_EQ(h.r, c.r);
        EXPECT_EQ(h.g, c.g);
        EXPECT_EQ(h.b, c.b);
    }
}

TEST(HsbColor, RgbToHsbToRgbRoundTripsInEverySector) {
    // Hues that are whole degrees come back exactly.
    const int exact[][3] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255}, {0, 0, 255},
                            {255, 0, 255}, {77, 77, 77},  {255, 255, 255}, {0, 0, 0},     {255, 128, 0}};
    // Otherwise the integer conversion drops the hue's fraction, which costs up to
    // saturation x brightness / 255 / 60 in one lane (at most 4), plus rounding.
    const int mixed[][3] = {{200, 200, 10}, {64, 255, 0},  {0, 220, 130},  {10, 90, 200}, {140, 20, 230},
                            {240, 30, 100}, {128, 64, 32}, {31, 150, 149}, {250, 1, 2},   {90, 10, 250}};
    auto check = [](const int* c, int tolerance) {
        HSBColor h;
        h.SetRGBColor(c[0], c[1], c[2]);
        h.BuildRGBColor();
        // Both loops share the checks in this lambda, so the trace adds the colour and its hue to
        // a failure message.
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2] << " hue " << h.hue);
        EXPECT_LE(std::abs(h.r - c[0]), tolerance);
        EXPECT_LE(std::abs(h.g - c[1]), tolerance);
        EXPECT_LE(std::abs(h.b - c[2]), tolerance);
    };
    for (const auto& c : exact) check(c, 1);
    // (64, 255, 0) has hue 104.94, cut to 104. Red then comes back as 255 x (120 - 104) / 60 = 68,
    // which is 4 too high and within the 6 allowed.
    for (const auto& c : mixed) check(c, 6);
}

TEST(HsbColor, BuildRGBColorHoldsResultsWithinAByte) {
    HSBColor h;
    h.hue = 30;
    h.saturation = 128;
    // Large enough that the weakest lane, at about half the brightness, is still far beyond 255,
    // so all three lanes must stop there.
    h.brightness = 1.0e9f;
    h.BuildRGBColor();
    EXPECT_EQ(h.r, 255);
    EXPECT_EQ(h.g, 255);
    EXPECT_EQ(h.b, 255);
    h.saturation = 0;
    h.brightness = -20;
    h.BuildRGBColor();
    EXPECT_EQ(h.r, 0);
    EXPECT_EQ(h.g, 0);
    EXPECT_EQ(h.b, 0);
}

TEST(ColorBlend, Gradation4fIsHeldWithinUnitRange) {
    const color4f a(0.0f, 0.5f, 1.0f, 0.2f), b(1.0f, 0.5f, 0.0f, 0.6f);
    const color4f mid = CalcGradationColor4f(a, b, 0.25f);
    EXPECT_FLOAT_EQ(mid.r, 0.25f);
    EXPECT_FLOAT_EQ(mid.g, 0.5f);
    EXPECT_FLOAT_EQ(mid.b, 0.75f);
    EXPECT_FLOAT_EQ(mid.a, 0.3f);
    // At t = 2 red would reach 2 and blue -1, so they are held at 1 and 0; alpha, 0.2 + 2 x 0.4,
    // lands on 1.
    const color4f over = CalcGradationColor4f(a, b, 2.0f);
    EXPECT_FLOAT_EQ(over.r, 1.0f);
    EXPECT_FLOAT_EQ(over.b, 0.0f);
    EXPECT_FLOAT_EQ(over.a, 1.0f);
}

}  // namespace
