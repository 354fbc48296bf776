/*
 * Checks the chart reader from two sides: with bytes written by hand, which pin the layout without
 * help from the content writer, and with charts the writer makes from descriptions, which may then
 * be spoiled, cut or altered. Sections 0 to 4 go through LoadGameData, sections 5 to 9 and the
 * extension table through LoadBGData. A second-hand file goes through LoadExtData, which pairs its
 * marks with those of the main chart and so needs that chart loaded first. The tests check stored
 * fields, changes made to mark kinds, and that a refused chart leaves nothing behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/VeskGameData.h"
#include "tests/game/ChartFixture.h"

using game_test::loadChart;
using game_test::minimalChart;
using game_test::rawMark;
using vesk::content::buildChart;
using vesk::content::buildChartExt;
using vesk::content::ChartExtDesc;
using vesk::content::ChartLayout;
using vesk::content::ChartDesc;

namespace {

// Big-endian bytes written by hand, to pin the layout apart from the writer.
struct Bytes {
    std::vector<unsigned char> b;
    void u8(unsigned v) { b.push_back(static_cast<unsigned char>(v)); }
    void i16(int v) {
        // Going through unsigned keeps the bits of a negative value as they are: -1 becomes FF FF.
        u8((static_cast<unsigned>(v) >> 8) & 0xFF);
        u8(static_cast<unsigned>(v) & 0xFF);
    }
    void u32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) u8((v >> s) & 0xFF);
    }
    void f32(float f) {
        uint32_t v;
        // Copies the bit pattern, not the number: 1.0 is stored as 3F 80 00 00.
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void str2(const char* s) {
        // A two-byte length comes first and no closing zero follows, so an empty string is just 00
        // 00.
        i16(static_cast<int>(std::strlen(s)));
        for (const char* p = s; *p; ++p) u8(static_cast<unsigned char>(*p));
    }
    void str1(const char* s) {
        // The same with a one-byte length, as texture, model and scene names are stored; a name
        // may have at most 255 bytes.
        u8(static_cast<unsigned>(std::strlen(s)));
        for (const char* p = s; *p; ++p) u8(static_cast<unsigned char>(*p));
    }
    void put(int at, uint32_t v) {
        // Overwrites four bytes that are already there; the buffer does not grow, so the room must
        // have been written before.
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    }
    void at(int section) {
        // Enters the current end of the buffer as the start of a section in the offset table, four
        // bytes per section. It has to be called right before the section's first byte: for
        // section 3 it fills bytes 12 to 15.
        const uint32_t pos = static_cast<uint32_t>(b.size());
        for (int i = 0; i < 4; ++i) b[section * 4 + i] = static_cast<unsigned char>(pos >> (24 - 8 * i));
    }
};

// One 99-byte mark record.
void markRecord(Bytes& o, int time, int kind) {
    // The fields follow one another without padding: 6 bytes for the first three, 18 for the nine
    // shorts and 75 for the rest make 99.
    o.u32(static_cast<uint32_t>(time));
    o.u8(static_cast<unsigned>(kind));
    o.u8(0);
    // Nine different values in a row, so a field read from the wrong place gives the wrong number.
    for (int v = 21; v <= 29; ++v) o.i16(v);  // anim, displays 2-4, pre-effect, 6, 7, hit dir, 9
    o.u8(1);                                  // flash
    o.f32(1.5f);
    o.f32(90.0f);
    o.f32(10.0f);
    o.u8(1);
    o.u8(0);
    o.f32(4.0f);
    o.f32(0.5f);
    o.f32(1.0f);
    o.f32(2.0f);
    o.u32(0xAABBCCDD);
    o.u32(0x01020304);
    o.u32(3);
    o.f32(0.25f);
    o.u32(7);
    o.f32(0.125f);
    o.f32(30.0f);
    o.f32(0.0f);
    o.f32(1.0f);
    o.f32(0.0f);
    // The last field; reading back 42 shows that the widths before it add up.
    o.u32(42);
}

std::vector<unsigned char> handMadeChart() {
    Bytes o;
    // Ten four-byte offsets, filled in later as each section starts. They must be there first,
    // because at() writes into them.
    for (int i = 0; i < 40; ++i) o.u8(0);
    o.at(0);
    o.f32(10.0f);
    o.f32(12.0f);
    o.f32(11.0f);
    // One tempo entry: time 0, 120 beats a minute.
    o.i16(1);
    o.u32(0);
    o.u32(120);
    // Four timing lists, each a two-byte count and then 12 bytes an entry. The second alone has
    // one, with type 1 and value 100.
    o.i16(0);  // list A
    o.i16(1);  // early
    o.u32(0);
    o.u32(1);
    o.f32(100.0f);
    o.i16(0);
    o.i16(0);
    o.str2("t1");
    o.str2("");
    o.str2("m1");
    o.str2("m2");
    o.f32(2.0f);
    // Stored as a float but kept as a whole number: 4.7 is read back as 4.
    o.f32(4.7f);
    o.u32(0x11223344);
    o.u32(0x55667788);
    o.u8(1);
    o.f32(0.5f);
    o.u32(0x99AABBCC);
    o.at(1);
    o.u32(1);
    o.u32(100);
    o.f32(3.0f);
    o.at(2);
    // Two way points, (0, 0, 0) at 0 ms and (3, 4, 0) at 1000 ms, a 3-4-5 triangle that makes the
    // route 5 long.
    o.u32(2);
    o.u32(0);
    o.f32(0);
    o.f32(0);
    o.f32(0);
    o.u32(1000);
    o.f32(3);
    o.f32(4);
    o.f32(0);
    o.at(3);
    // A string table comes before the marks, here with one entry of two bytes; the reader has to
    // step over it to find the mark count.
    o.u32(1);
    o.u8(2);
    o.u8('a');
    o.u8('b');
    o.u32(1);
    markRecord(o, 500, 3);  // Hold
    o.at(4);
    // One camera key of 59 bytes. The target is written before the eye, and the values 1 to 6 tell
    // the two apart.
    o.u32(1);
    o.u32(0);
    o.u8(1);
    o.u8(4);
    o.f32(5.0f);
    o.f32(10.0f);
    o.f32(20.0f);
    o.f32(0.0f);
    o.f32(1.0f);
    o.f32(0.0f);
    o.u8(1);
    o.f32(1.0f);  // fixed target
    o.f32(2.0f);
    o.f32(3.0f);
    o.f32(4.0f);  // fixed eye
    o.f32(5.0f);
    o.f32(6.0f);
    o.f32(15.0f);
    for (int s = 5; s <= 9; ++s) {
        o.at(s);
        // Each background section holds empty counts. Section 7 has two lists and section 9 has
        // three, so they need one and two more zeros than the others.
        o.u32(0);
        if (s == 7) o.u32(0);
        if (s == 9) {
            o.u32(0);
            o.u32(0);
        }
    }
    return o.b;
}

// Sections 5-9 and an extension table in a file of their own (as the staff-roll
// stage passes one), for a chart of one style key; its blocks lie in reverse order.
std::vector<unsigned char> handMadeBackground() {
    Bytes o;
    // The same table of ten offsets, but those of sections 0 to 4 stay 0, which the background
    // loader accepts.
    for (int i = 0; i < 40; ++i) o.u8(0);
    o.at(5);
    o.u32(1);
    // These five become time, second, emissionKind, effectId and colour, in that order.
    for (uint32_t v : {100u, 2u, 3u, 4u, 0xFF8000FFu}) o.u32(v);
    for (float f : {1.0f, 2.0f, 3.0f, 0.5f, 2.0f}) o.f32(f);  // velocity, interval, life
    o.u32(6);
    o.at(6);
    o.u32(1);
    for (uint32_t v : {200u, 5u, 0x00FF0080u}) o.u32(v);
    o.at(7);
    o.u32(1);
    o.str1("sky");
    o.u32(1);
    for (uint32_t v : {300u, 1u, 2u, 0u, 0x0000FFFFu}) o.u32(v);
    o.at(8);
    o.u32(1);
    // The low byte of these four colours is 00 on disk and comes back as FF: 0x44556600 is read as
    // 0x445566FF.
    for (uint32_t v : {400u, 0x11223300u, 0x44556600u, 0x77889900u, 0xAABBCC00u}) o.u32(v);
    o.u8(1);
    o.u8(2);
    o.at(9);
    o.u32(1);
    o.str1("tower");
    o.u32(1);
    o.str1("spin");
    o.u32(2);
    // Object 0: every track but scale has one key.
    o.u32(0);
    o.u32(0);
    o.u8(1);
    o.u8(0);
    o.u8(1);
    // The values equal their places: 1 to 3 are the position, 4 to 6 the scale, 7 to 9 the
    // rotation, 10 to 13 the colour and 14 to 16 the spread. The test can thus tell from a number
    // where it was read.
    for (int v = 1; v <= 16; ++v) o.f32(static_cast<float>(v));
    // Five key tracks follow: visible, position, scale, rotation and colour. Each starts with its
    // count, and a key is a time, a loop flag, a blend flag and then the value. An empty track is
    // still a count of 0.
    o.u32(1);
    o.u32(10);
    o.u8(1);  // loop
    o.u8(0);  // blend
    o.u8(1);  // visible
    o.u32(1);
    o.u32(20);
    o.u8(0);
    o.u8(1);
    for (float f : {1.0f, 2.0f, 3.0f}) o.f32(f);
    o.u32(0);
    o.u32(1);
    o.u32(30);
    o.u8(1);
    o.u8(1);
    for (float f : {10.0f, 20.0f, 30.0f}) o.f32(f);
    o.u32(1);
    o.u32(40);
    o.u8(0);
    o.u8(1);
    o.u32(0x804020FFu);
    // Object 1: no keys.
    o.u32(0xFFFFFFFFu);
    // Both words are read as signed, so all bits set is index -1.
    o.u32(0xFFFFFFFFu);
    o.u8(0);
    o.u8(1);
    o.u8(0);
    for (int v = 0; v < 16; ++v) o.f32(0.0f);
    for (int track = 0; track < 5; ++track) o.u32(0);

    // The extension table begins where the sections end. Its four block offsets count from p, not
    // from the start of the file. Written in the order 4, 3, 2, 1, the blocks begin at p + 16, p +
    // 31, p + 39 and p + 64, so a reader that expects rising offsets would fail.
    const int p = static_cast<int>(o.b.size());
    for (int i = 0; i < 4; ++i) o.u32(0);
    o.put(p + 12, static_cast<uint32_t>(o.b.size()) - p);  // block 4: fog of the style key
    o.u32(1);
    // Fog on, its colour and density, then the two blend flags with different values so that a
    // swap is noticed.
    o.u8(1);
    o.u32(0x0A0B0CFFu);
    o.f32(0.25f);
    o.u8(0);
    o.u8(1);
    o.put(p + 8, static_cast<uint32_t>(o.b.size()) - p);  // block 3: parents
    o.u32(2);
    // Two-byte parent indexes: object 0 hangs from object 1, which comes after it, and -1 means no
    // parent.
    o.i16(1);
    o.i16(-1);
    o.put(p + 4, static_cast<uint32_t>(o.b.size()) - p);  // block 2: colour key
    o.u32(1);
    o.u8(1);
    // Five more colours for the colour key, again with a last byte of 00 that is read as FF.
    for (uint32_t v : {0x01020300u, 0x04050600u, 0x07080900u, 0x0A0B0C00u, 0x0D0E0F00u}) o.u32(v);
    o.put(p, static_cast<uint32_t>(o.b.size()) - p);  // block 1: route colour of the style key
    o.u32(1);
    o.u32(0x12345678u);
    o.u8(1);
    return o.b;
}

// A second-hand file: six bytes not read, four timing lists, an int32 not used, one mark.
std::vector<unsigned char> handMadeExt(int markTime, int kind) {
    Bytes o;
    // EE rather than 00, so a reader that took its counts from here would find absurd ones instead
    // of empty lists.
    for (int i = 0; i < 6; ++i) o.u8(0xEE);
    o.i16(0);
    // Lists 1 and 3 have one entry each, of value 80 and 0.5, so a mix-up of the lists is noticed.
    o.i16(1);
    o.u32(0);
    o.u32(1);
    o.f32(80.0f);
    o.i16(0);
    o.i16(1);
    o.u32(0);
    o.u32(0);
    o.f32(0.5f);
    o.u32(0xDEADBEEFu);
    o.u32(1);
    markRecord(o, markTime, kind);
    return o.b;
}

std::vector<unsigned char> bytesOf(const ChartDesc& s, ChartLayout* layout = nullptr) {
    return buildChart(s, layout);
}

bool loads(const std::vector<unsigned char>& b, VeskGameData& chart) {
    // Loads both halves from one buffer without clearing the chart first, unlike loadChart, so
    // tests can see what a load into a used chart leaves.
    const int n = static_cast<int>(b.size());
    return chart.LoadGameData(b.data(), n, false) == 1 && chart.LoadBGData(b.data(), n) == 1;
}

void put32(std::vector<unsigned char>& b, int at, uint32_t v) {
    // Overwrites a big-endian value in place; the tests use it to spoil a count or an offset.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

}  // namespace

TEST(ChartReader, ReadsEveryFieldOfAHandMadeChart) {
    const std::vector<unsigned char> b = handMadeChart();
    VeskGameData chart;
    ASSERT_TRUE(loads(b, chart)) << chart.refusalReason();
    EXPECT_EQ(chart.m_scoreReferenceTime, 10.0f);
    EXPECT_EQ(chart.m_endTime, 12.0f);
    EXPECT_EQ(chart.m_fogEndTime, 11.0f);
    ASSERT_EQ(chart.m_tempo.size(), 1u);
    EXPECT_EQ(chart.m_tempo[0].bpm, 120);
    ASSERT_EQ(chart.m_main.lists[1].count(), 1);
    EXPECT_EQ(chart.m_main.lists[1].data[0].type, 1);
    EXPECT_EQ(chart.m_main.lists[1].data[0].value, 100.0f);
    EXPECT_EQ(chart.m_text1, "t1");
    EXPECT_EQ(chart.m_text2, "");
    EXPECT_EQ(chart.m_music1, "m1");
    EXPECT_EQ(chart.m_music2, "m2");
    EXPECT_EQ(chart.m_routeSpeed, 2.0f);
    EXPECT_EQ(chart.m_routeLookAhead, 4);  // truncated
    EXPECT_EQ(chart.m_routeColourA, 0x11223344u);
    EXPECT_EQ(chart.m_routeColourB, 0x55667788u);
    EXPECT_TRUE(chart.m_fogOn);
    EXPECT_EQ(chart.m_fogDensity, 0.5f);
    EXPECT_EQ(chart.m_fogColour, 0x99AABBCCu);
    ASSERT_EQ(chart.m_styleKeys.size(), 1u);
    EXPECT_EQ(chart.m_styleKeys[0].lookAhead, 3.0f);
    EXPECT_EQ(chart.m_styleKeys[0].routeColour, 0xFFFFFFFFu);  // no extension table
    EXPECT_FALSE(chart.m_styleKeys[0].fog);
    ASSERT_EQ(chart.m_wayPoints.size(), 2u);
    // The segment length runs to the next way point, the square root of 9 + 16, and the last point
    // has none.
    EXPECT_EQ(chart.m_wayPoints[0].segmentLength, 5.0f);
    EXPECT_EQ(chart.m_wayPoints[1].segmentLength, 0.0f);
    EXPECT_EQ(chart.m_totalRouteLength, 5.0f);

    ASSERT_EQ(chart.markCount(), 1);
    const VeskMarkData& m = chart.m_main.marks[0];
    EXPECT_EQ(m.time, 500);
    EXPECT_EQ(m.kind, 3);
    EXPECT_EQ(m.animIndex, 21);
    EXPECT_EQ(m.display2, 22);
    EXPECT_EQ(m.display3, 23);
    EXPECT_EQ(m.display4, 24);
    EXPECT_EQ(m.preEffect, 25);
    EXPECT_EQ(m.display6, 26);
    EXPECT_EQ(m.display7, 27);
    EXPECT_EQ(m.hitDirectionType, 28);
    EXPECT_EQ(m.display9, 29);
    EXPECT_TRUE(m.flash);
    EXPECT_EQ(m.directionLength, 1.5f);
    EXPECT_EQ(m.heading, 90.0f);
    EXPECT_EQ(m.pitch, 10.0f);
    EXPECT_TRUE(m.fadeIn);
    EXPECT_FALSE(m.displayFlagB);
    EXPECT_EQ(m.appearLead, 4.0f);
    EXPECT_EQ(m.fadeInStart, 0.5f);
    EXPECT_EQ(m.fadeInEnd, 1.0f);
    EXPECT_EQ(m.longLength, 2.0f);
    EXPECT_EQ(m.colour, 0xAABBCCDDu);
    EXPECT_EQ(m.colour2, 0x01020304u);
    EXPECT_EQ(m.curveCount, 3);
    EXPECT_EQ(m.curveFactor, 0.25f);
    EXPECT_EQ(m.subTickCount, 7);
    EXPECT_EQ(m.subTickInterval, 0.125f);
    EXPECT_EQ(m.orbitTurn, 30.0f);
    EXPECT_EQ(m.orbitAxis.y, 1.0f);
    EXPECT_EQ(m.trailing, 42);

    ASSERT_EQ(chart.m_cameraKeys.size(), 1u);
    const VeskCameraKeyData& k = chart.m_cameraKeys[0];
    EXPECT_EQ(k.interpolation, 1);
    EXPECT_EQ(k.mode, 4);
    EXPECT_EQ(k.distance, 5.0f);
    EXPECT_EQ(k.pitch, 20.0f);
    EXPECT_EQ(k.targetOffset.y, 1.0f);
    EXPECT_TRUE(k.perspective);
    EXPECT_EQ(k.fixedTarget.x, 1.0f);  // target comes first on disk
    EXPECT_EQ(k.fixedEye.x, 4.0f);
    EXPECT_EQ(k.fixedEye.z, 6.0f);
    EXPECT_EQ(k.roll, 15.0f);
}

TEST(ChartReader, ReadsTheBackgroundSectionsAndTheExtensionTable) {
    const ChartDesc desc = vesk::content::sampleChart(40);
    VeskGameData chart;
    ASSERT_TRUE(loadChart(chart, desc)) << chart.refusalReason();
    ASSERT_EQ(chart.m_bgEffects.size(), 1u);
    EXPECT_EQ(chart.m_bgEffects[0].effectId, 7);
    // Compared as packed bytes, so a difference too small for eight bits a channel does not
    // matter.
    EXPECT_EQ(chart.m_bgEffects[0].colour.ToRGBA(), color4f(1.0f, 0.5f, 0.0f, 1.0f).ToRGBA());
    EXPECT_EQ(chart.m_visualizerKeys.size(), 2u);
    ASSERT_EQ(chart.m_textures.size(), 2u);
    EXPECT_EQ(chart.m_textures[1].name, "city");
    ASSERT_EQ(chart.m_imageKeys.size(), 1u);
    EXPECT_EQ(chart.m_imageKeys[0].textureIndex, 1);
    ASSERT_EQ(chart.m_colorKeys.size(), 2u);
    EXPECT_EQ(chart.m_colorKeys[0].colours[0], 0x102030FFu);  // alpha forced
    EXPECT_EQ(chart.m_colorKeys[1].extColours[4], 0x112233FFu);
    EXPECT_TRUE(chart.m_colorKeys[1].extension);
    EXPECT_EQ(chart.m_models.size(), 1u);
    EXPECT_EQ(chart.m_scenes[0].name, "tower_spin");
    ASSERT_EQ(chart.m_objects.size(), 2u);
    const VeskObject3DData& o = chart.m_objects[1];
    EXPECT_EQ(o.sceneIndex, -1);
    EXPECT_TRUE(o.keepInFinale);
    EXPECT_EQ(o.position.x, 3.0f);
    ASSERT_EQ(o.positionKeys.size(), 3u);
    EXPECT_TRUE(o.positionKeys[2].loop);
    EXPECT_TRUE(o.positionKeys[2].blend);
    EXPECT_EQ(o.positionValues[1].y, 1.0f);
    EXPECT_EQ(o.rotationValues[0].pitch, 90.0f);
    EXPECT_EQ(o.visibleValues[1], 0);
    EXPECT_EQ(o.colourValues[0].ToRGBA(), color4f(0.5f, 0.5f, 1.0f, 1.0f).ToRGBA());
    // A parent is a pointer into this same list of objects, so the list may not be moved or
    // resized once the links are set.
    EXPECT_EQ(o.parent, &chart.m_objects[0]);
    EXPECT_EQ(chart.m_objects[0].parent, nullptr);
    // The style keys come from section 1 and these fields from the extension table; both must meet
    // at the same index.
    for (size_t i = 0; i < chart.m_styleKeys.size(); ++i) {
        EXPECT_EQ(chart.m_styleKeys[i].routeColour, desc.styleKeys[i].routeColour);
        EXPECT_EQ(chart.m_styleKeys[i].routeColourBlend, desc.styleKeys[i].routeColourBlend);
        EXPECT_TRUE(chart.m_styleKeys[i].fog);
        EXPECT_EQ(chart.m_styleKeys[i].fogColour, 0x203040FFu);
    }
}

TEST(ChartReader, ReadsHandMadeBackgroundSectionsAndExtensionBlocksFromAFileOfTheirOwn) {
    const std::vector<unsigned char> main = handMadeChart();
    const std::vector<unsigned char> bg = handMadeBackground();
    VeskGameData chart;
    ASSERT_EQ(chart.LoadGameData(main.data(), static_cast<int>(main.size()), false), 1);
    // The background comes from its own buffer. Blocks 1 and 4 apply because they were made for
    // one style key, the number the main chart has.
    ASSERT_EQ(chart.LoadBGData(bg.data(), static_cast<int>(bg.size())), 1) << chart.refusalReason();
    ASSERT_EQ(chart.m_bgEffects.size(), 1u);
    const VeskBGEffectData& e = chart.m_bgEffects[0];
    EXPECT_EQ(e.time, 100);
    EXPECT_EQ(e.second, 2);
    EXPECT_EQ(e.emissionKind, 3);
    EXPECT_EQ(e.effectId, 4);
    EXPECT_EQ(e.colour.ToRGBA(), 0xFF8000FFu);
    EXPECT_EQ(e.velocity.z, 3.0f);
    EXPECT_EQ(e.interval, 0.5f);
    EXPECT_EQ(e.life, 2.0f);
    EXPECT_EQ(e.spacing, 6);
    ASSERT_EQ(chart.m_visualizerKeys.size(), 1u);
    EXPECT_EQ(chart.m_visualizerKeys[0].kind, 5);
    EXPECT_EQ(chart.m_visualizerKeys[0].colour, 0x00FF0080u);
    ASSERT_EQ(chart.m_textures.size(), 1u);
    EXPECT_EQ(chart.m_textures[0].name, "sky");
    ASSERT_EQ(chart.m_imageKeys.size(), 1u);
    EXPECT_EQ(chart.m_imageKeys[0].time, 300);
    EXPECT_EQ(chart.m_imageKeys[0].uvEntry, 2);
    EXPECT_EQ(chart.m_imageKeys[0].colour.ToRGBA(), 0x0000FFFFu);
    ASSERT_EQ(chart.m_colorKeys.size(), 1u);
    const VeskColorKeyData& c = chart.m_colorKeys[0];
    EXPECT_EQ(c.time, 400);
    EXPECT_EQ(c.colours[1], 0x445566FFu);
    EXPECT_EQ(c.colours[3], 0xAABBCCFFu);
    EXPECT_EQ(c.selectorA, 1);
    EXPECT_EQ(c.selectorB, 2);
    EXPECT_TRUE(c.extension);
    EXPECT_EQ(c.extColours[0], 0x010203FFu);
    EXPECT_EQ(c.extColours[4], 0x0D0E0FFFu);
    EXPECT_EQ(chart.m_models[0].name, "tower");
    EXPECT_EQ(chart.m_scenes[0].name, "spin");

    ASSERT_EQ(chart.m_objects.size(), 2u);
    const VeskObject3DData& o = chart.m_objects[0];
    // The flags are 1, 0, 1 here and 0, 1, 0 for object 1, so flags read in the wrong order fail.
    EXPECT_TRUE(o.wireframe);
    EXPECT_FALSE(o.beatColouring);
    EXPECT_TRUE(o.keepInFinale);
    EXPECT_EQ(o.position.x, 1.0f);
    EXPECT_EQ(o.scale.x, 4.0f);
    EXPECT_EQ(o.rotation.heading, 7.0f);
    EXPECT_EQ(o.rotation.bank, 9.0f);
    EXPECT_EQ(o.colour.r, 10.0f);
    EXPECT_EQ(o.colour.a, 13.0f);
    EXPECT_EQ(o.spread.z, 16.0f);
    ASSERT_EQ(o.visibleKeys.size(), 1u);
    EXPECT_EQ(o.visibleKeys[0].time, 10);
    EXPECT_TRUE(o.visibleKeys[0].loop);
    EXPECT_FALSE(o.visibleKeys[0].blend);
    EXPECT_EQ(o.visibleValues[0], 1);
    ASSERT_EQ(o.positionKeys.size(), 1u);
    EXPECT_FALSE(o.positionKeys[0].loop);
    EXPECT_TRUE(o.positionKeys[0].blend);
    EXPECT_EQ(o.positionValues[0].y, 2.0f);
    EXPECT_TRUE(o.scaleKeys.empty());
    ASSERT_EQ(o.rotationKeys.size(), 1u);
    EXPECT_EQ(o.rotationKeys[0].time, 30);
    EXPECT_EQ(o.rotationValues[0].pitch, 20.0f);
    ASSERT_EQ(o.colourKeys.size(), 1u);
    EXPECT_EQ(o.colourValues[0].ToRGBA(), 0x804020FFu);
    EXPECT_EQ(chart.m_objects[1].modelIndex, -1);
    EXPECT_TRUE(chart.m_objects[1].beatColouring);
    // The parent lies after the child in the list, so the order of objects must not matter to the
    // links.
    EXPECT_EQ(o.parent, &chart.m_objects[1]);
    EXPECT_EQ(chart.m_objects[1].parent, nullptr);

    const VeskStyleKeyData& k = chart.m_styleKeys[0];
    // Block 1 lies last in the file; finding it shows that the block offsets are followed.
    EXPECT_EQ(k.routeColour, 0x12345678u);
    EXPECT_TRUE(k.routeColourBlend);
    EXPECT_TRUE(k.fog);
    EXPECT_EQ(k.fogColour, 0x0A0B0CFFu);
    EXPECT_EQ(k.fogDensity, 0.25f);
    EXPECT_FALSE(k.fogColourBlend);
    EXPECT_TRUE(k.fogDensityBlend);
    // The header and marks of the chart itself stay.
    EXPECT_EQ(chart.m_music2, "m2");
    EXPECT_EQ(chart.markCount(), 1);
}

TEST(ChartReader, ReadsAHandMadeSecondHandFile) {
    const std::vector<unsigned char> main = handMadeChart();
    VeskGameData chart;
    ASSERT_TRUE(loads(main, chart));
    // The time equals that of the main chart's mark, so the two get paired.
    const std::vector<unsigned char> ext = handMadeExt(500, 15);
    ASSERT_EQ(chart.LoadExtData(ext.data(), static_cast<int>(ext.size())), 1);
    ASSERT_EQ(chart.m_second.count(), 1);
    const VeskMarkData& sub = chart.m_second.marks[0];
    EXPECT_EQ(sub.time, 500);
    EXPECT_EQ(sub.kind, 15);
    // Kind 15 has its own animation, so 37 replaces the 21 of the record; the other display fields
    // stay.
    EXPECT_EQ(sub.animIndex, 37);
    EXPECT_EQ(sub.display9, 29);
    EXPECT_EQ(sub.trailing, 42);
    EXPECT_EQ(chart.m_second.lists[0].count(), 0);
    ASSERT_EQ(chart.m_second.lists[1].count(), 1);
    EXPECT_EQ(chart.m_second.lists[1].data[0].value, 80.0f);
    EXPECT_EQ(chart.m_second.lists[2].count(), 0);
    ASSERT_EQ(chart.m_second.lists[3].count(), 1);
    EXPECT_EQ(chart.m_second.lists[3].data[0].value, 0.5f);
    // The link goes both ways, from each mark to the other.
    EXPECT_EQ(sub.paired, &chart.m_main.marks[0]);
    EXPECT_EQ(chart.m_main.marks[0].paired, &sub);
    EXPECT_EQ(chart.m_main.marks[0].kind, 3);  // a Hold paired with a DualHold stays
}

// A chart object reused for the next stage: nothing of the former chart may show
// through where the new one has no extension table.
TEST(ChartReader, AChartLoadedIntoAUsedOneKeepsNothingOfTheFormer) {
    ChartLayout layout;
    const std::vector<unsigned char> full = bytesOf(vesk::content::sampleChart(8), &layout);
    // Cut exactly where the extension table begins, which leaves a valid chart without one.
    const std::vector<unsigned char> plain(full.begin(), full.begin() + layout.extensionTable);
    // With false the second load gets no help from Initialize and has to clear the old data by
    // itself.
    for (bool initialize : {true, false}) {
        VeskGameData chart;
        ASSERT_TRUE(loads(full, chart));
        // Makes sure the first chart had fog and a parent; otherwise the checks below could pass
        // for no reason.
        ASSERT_TRUE(chart.m_styleKeys[1].fog);
        ASSERT_NE(chart.m_objects[1].parent, nullptr);
        if (initialize) {
            chart.Initialize();
            EXPECT_EQ(chart.markCount(), 0);
            EXPECT_TRUE(chart.m_styleKeys.empty());
            EXPECT_TRUE(chart.m_objects.empty());
        }
        ASSERT_TRUE(loads(plain, chart));
        // Without an extension table the style keys fall back to a white route, no fog and fog
        // colour 0.
        for (const VeskStyleKeyData& k : chart.m_styleKeys) {
            EXPECT_EQ(k.routeColour, 0xFFFFFFFFu) << initialize;
            EXPECT_FALSE(k.fog) << initialize;
            EXPECT_EQ(k.fogColour, 0u) << initialize;
        }
        for (const VeskColorKeyData& c : chart.m_colorKeys) EXPECT_FALSE(c.extension) << initialize;
        for (const VeskObject3DData& o : chart.m_objects) EXPECT_EQ(o.parent, nullptr) << initialize;
    }
}

TEST(ChartReader, AnExtensionBlockOfTheWrongCountIsSkippedAndTheOthersApply) {
    struct Row {
        int block;
        int count;
    };
    // Each row gives one block a count that differs from the number of items it belongs to, for
    // instance 1 parent for 2 objects.
    for (const Row row : {Row{0, 99}, Row{1, 0}, Row{2, 1}, Row{3, 0}}) {
        ChartDesc desc = vesk::content::sampleChart(8);
        // Object 0 needs a parent here, so that a skipped parent block can be told from one that
        // was read.
        desc.parents = {1, 0};
        desc.extCounts[row.block] = row.count;
        VeskGameData chart;
        ASSERT_TRUE(loadChart(chart, desc)) << "block " << row.block;
        const VeskStyleKeyData& style = chart.m_styleKeys[1];
        // Each of these checks expects the default in one row and the chart's own value in the
        // other three.
        EXPECT_EQ(style.routeColour, row.block == 0 ? 0xFFFFFFFFu : desc.styleKeys[1].routeColour);
        EXPECT_EQ(chart.m_colorKeys[1].extension, row.block != 1);
        EXPECT_EQ(chart.m_objects[0].parent, row.block == 2 ? nullptr : &chart.m_objects[1]);
        EXPECT_EQ(style.fog, row.block != 3);
    }
}

TEST(ChartReader, AParentIndexOutsideTheObjectsLeavesNoParent) {
    // 2 is the first index past the two objects, and -32768 is the lowest a two-byte index can
    // hold.
    for (int parent : {-1, 2, 300, -32768}) {
        ChartDesc desc = vesk::content::sampleChart(4);
        desc.parents = {parent, 0};
        VeskGameData chart;
        ASSERT_TRUE(loadChart(chart, desc));
        EXPECT_EQ(chart.m_objects[0].parent, nullptr) << parent;
        // The valid link beside the bad one is kept.
        EXPECT_EQ(chart.m_objects[1].parent, &chart.m_objects[0]);
    }
}

struct RemapRow {
    // One case of the kind rules: the first four members go in, the rest are expected to come out.
    int rawKind;
    int arrange;
    bool mic;
    float directionLength;
    int kind;
    int outArrange;
    int anim;  // -1: the record's own (5)
    unsigned colour;
    float outDirectionLength;
};

class ChartKindRemapping : public ::testing::TestWithParam<RemapRow> {};

TEST_P(ChartKindRemapping, GivesTheKindAnimationColourAndDirection) {
    const RemapRow& r = GetParam();
    ChartDesc desc = minimalChart();
    VeskMarkData m = rawMark(1000, r.rawKind, r.arrange);
    // 5 and the colour below are marked values: seeing them again means the reader left the field
    // alone.
    m.animIndex = 5;
    m.colour = 0x12345678u;
    m.directionLength = r.directionLength;
    desc.marks = {m};
    VeskGameData chart;
    ASSERT_TRUE(loadChart(chart, desc, r.mic));
    const VeskMarkData& got = chart.m_main.marks[0];
    EXPECT_EQ(got.kind, r.kind);
    EXPECT_EQ(got.arrange, r.outArrange);
    EXPECT_EQ(got.animIndex, r.anim < 0 ? 5 : r.anim);
    EXPECT_EQ(got.colour, r.colour);
    EXPECT_EQ(got.directionLength, r.outDirectionLength);
}

constexpr unsigned kOwn = 0x12345678u;
// In microphone play the long kinds take this colour; the others that become Taps keep their own.
constexpr unsigned kMic = 0xFFFF00FFu;

// The rows fix the order of the rules. Ad-lib wins over the microphone: kind 3 with arrange 1 gets
// neither the microphone's colour nor its animation. Lengths are set before kinds are folded: raw
// 10 with length 0 gets 1, while raw 11 with length 0 becomes 10 and keeps 0. Kinds without a
// rule, such as 200, load unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChartKindRemapping,
    ::testing::Values(
        // Ad-lib first: any kind becomes a Tap and keeps its direction length.
        RemapRow{2, 1, false, 0.0f, 1, 1, -1, kOwn, 0.0f}, RemapRow{7, 1, false, 1.0f, 1, 1, -1, kOwn, 1.0f},
        RemapRow{7, 0, false, 1.0f, 1, 0, -1, kOwn, 1.0f}, RemapRow{8, 0, false, 1.0f, 1, 0, -1, kOwn, 1.0f},
        // Flick directions of no length become 1.
        RemapRow{2, 0, false, 0.0f, 2, 0, -1, kOwn, 1.0f}, RemapRow{2, 0, false, -3.0f, 2, 0, -1, kOwn, 1.0f},
        RemapRow{16, 0, false, 0.0f, 16, 0, -1, kOwn, 1.0f},
        RemapRow{10, 0, false, 0.0f, 10, 0, 35, kOwn, 1.0f},
        RemapRow{3, 0, false, 0.0f, 3, 0, -1, kOwn, 0.0f},
        // Kinds folded into others; 11 is not a flick when the length is fixed.
        RemapRow{11, 0, false, 0.0f, 10, 0, 35, kOwn, 0.0f},
        RemapRow{12, 0, false, 1.0f, 9, 0, 32, kOwn, 1.0f},
        RemapRow{14, 0, false, 1.0f, 9, 0, 32, kOwn, 1.0f},
        RemapRow{13, 0, false, 1.0f, 4, 0, 11, kOwn, 1.0f}, RemapRow{9, 0, false, 1.0f, 9, 0, 32, kOwn, 1.0f},
        RemapRow{15, 0, false, 1.0f, 15, 0, 37, kOwn, 1.0f},
        RemapRow{1, 0, false, 1.0f, 1, 0, -1, kOwn, 1.0f}, RemapRow{6, 0, false, 1.0f, 6, 0, -1, kOwn, 1.0f},
        RemapRow{0, 0, false, 1.0f, 0, 0, -1, kOwn, 1.0f},
        RemapRow{200, 0, false, 1.0f, 200, 0, -1, kOwn, 1.0f},
        // Microphone play: long marks become magenta Taps, the two-finger and
        // flick kinds plain Taps; MerryGoRound and Tap stay.
        RemapRow{3, 0, true, 1.0f, 1, 0, 1, kMic, 1.0f}, RemapRow{4, 0, true, 1.0f, 1, 0, 1, kMic, 1.0f},
        RemapRow{5, 0, true, 1.0f, 1, 0, 1, kMic, 1.0f}, RemapRow{10, 0, true, 1.0f, 1, 0, 1, kMic, 1.0f},
        RemapRow{15, 0, true, 1.0f, 1, 0, 1, kMic, 1.0f}, RemapRow{11, 0, true, 1.0f, 1, 0, 1, kMic, 1.0f},
        RemapRow{13, 0, true, 1.0f, 1, 0, 1, kMic, 1.0f}, RemapRow{2, 0, true, 1.0f, 1, 0, 1, kOwn, 1.0f},
        RemapRow{9, 0, true, 1.0f, 1, 0, 1, kOwn, 1.0f}, RemapRow{16, 0, true, 1.0f, 1, 0, 1, kOwn, 1.0f},
        RemapRow{12, 0, true, 1.0f, 1, 0, 1, kOwn, 1.0f}, RemapRow{6, 0, true, 1.0f, 6, 0, -1, kOwn, 1.0f},
        RemapRow{1, 0, true, 1.0f, 1, 0, -1, kOwn, 1.0f}, RemapRow{3, 1, true, 1.0f, 1, 1, -1, kOwn, 1.0f}),
    [](const ::testing::TestParamInfo<RemapRow>& info) {
        const RemapRow& r = info.param;
        // Several rows share a kind, and test names must be unique, so the row's index is added.
        return "Kind" + std::to_string(r.rawKind) + (r.arrange ? "Adlib" : "") + (r.mic ? "Mic" : "") + "_" +
               std::to_string(info.index);
    });

TEST(ChartReader, PairsSecondHandMarksOfEqualTime) {
    ChartDesc desc = minimalChart();
    // Each time is a case: 1000 pairs Flick with Flick, 2000 Flick with Tap, and 3000 has three
    // main marks for one second-hand mark.
    desc.marks = {rawMark(1000, 2), rawMark(2000, 2), rawMark(3000, 1),
                  rawMark(3000, 1), rawMark(3000, 1), rawMark(4000, 2)};
    VeskGameData chart;
    ASSERT_TRUE(loadChart(chart, desc));
    ChartExtDesc ext;
    ext.marks = {rawMark(1000, 2), rawMark(2000, 1), rawMark(3000, 1), rawMark(3500, 2), rawMark(4000, 1)};
    const std::vector<unsigned char> b = buildChartExt(ext);
    ASSERT_EQ(chart.LoadExtData(b.data(), static_cast<int>(b.size())), 1);
    // These are references to the chart's own lists, so the checks after the next load see the
    // current links.
    const std::vector<VeskMarkData>& main = chart.m_main.marks;
    const std::vector<VeskMarkData>& sub = chart.m_second.marks;
    ASSERT_EQ(sub.size(), 5u);
    EXPECT_EQ(main[0].kind, 16);  // Flick + Flick
    EXPECT_EQ(main[0].paired, &sub[0]);
    EXPECT_EQ(sub[0].paired, &main[0]);
    EXPECT_EQ(main[1].kind, 2);  // Flick + Tap stays, both linked
    EXPECT_EQ(main[1].paired, &sub[1]);
    EXPECT_EQ(sub[1].paired, &main[1]);
    // A run of equal times: exactly one of them is linked.
    ASSERT_NE(sub[2].paired, nullptr);
    // Which of the three main marks is taken is left open; the link back must lead to the same
    // second-hand mark.
    EXPECT_EQ(sub[2].paired->time, 3000);
    EXPECT_EQ(sub[2].paired->paired, &sub[2]);
    EXPECT_EQ(sub[3].paired, nullptr);  // no main mark at 3500
    EXPECT_EQ(main[5].kind, 2);
    EXPECT_EQ(main[5].paired, &sub[4]);

    // No file means a return value of 0, an empty second hand and no links. The main marks'
    // pointers have to be reset with it, or they would point at marks that no longer exist.
    EXPECT_EQ(chart.LoadExtData(nullptr, 0), 0);
    EXPECT_TRUE(chart.m_second.marks.empty());
    EXPECT_EQ(main[0].paired, nullptr);
}

TEST(ChartReader, SecondHandMarksKeepTheirKindsWithoutTheMicrophoneRules) {
    ChartDesc desc = minimalChart();
    VeskGameData chart;
    // Loaded with the microphone on, where kinds 15 and 13 of the main chart would become Taps.
    ASSERT_TRUE(loadChart(chart, desc, true));
    ChartExtDesc ext;
    ext.lists[1] = {game_test::entry(0, 1, 80.0f)};
    ext.marks = {rawMark(500, 15), rawMark(600, 13)};
    const std::vector<unsigned char> b = buildChartExt(ext);
    ASSERT_EQ(chart.LoadExtData(b.data(), static_cast<int>(b.size())), 1);
    EXPECT_EQ(chart.m_second.marks[0].kind, 15);
    EXPECT_EQ(chart.m_second.marks[0].animIndex, 37);
    // The folding of 13 into 4 still applies; just the microphone rules are left out.
    EXPECT_EQ(chart.m_second.marks[1].kind, 4);
    ASSERT_EQ(chart.m_second.lists[1].count(), 1);
    EXPECT_EQ(chart.m_second.lists[1].data[0].value, 80.0f);
}

TEST(ChartReader, SubTickCountsAreHeldWithinWhatPlayCanStore) {
    struct Row {
        int kind;
        int subTicks;
        bool loads;
        int stored;
    };
    // For kind 6 a negative count becomes 0 and 65535 is the highest accepted. Kind 1 is not held
    // to that bound, so 70000 stays as it is.
    for (const Row r : {Row{6, -5, true, 0}, Row{6, 65535, true, 65535}, Row{6, 65536, false, 0},
                        Row{1, 70000, true, 70000}}) {
        ChartDesc desc = minimalChart();
        VeskMarkData m = rawMark(100, r.kind);
        m.subTickCount = r.subTicks;
        desc.marks = {m};
        VeskGameData chart;
        ASSERT_EQ(loadChart(chart, desc), r.loads) << r.subTicks;
        if (r.loads) {
            EXPECT_EQ(chart.m_main.marks[0].subTickCount, r.stored);
        }
    }
}

struct RefusalRow {
    // A name for the test and a function that breaks one thing in a good chart. A plain function
    // pointer is enough because the lambdas capture nothing.
    const char* name;
    void (*spoil)(ChartDesc&);
};

class ChartRefusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(ChartRefusal, IsNotLoadable) {
    // Six marks, since the rows reach up to marks[5]. The sample loads when left alone, so a
    // refusal is due to the one change.
    ChartDesc desc = vesk::content::sampleChart(6);
    GetParam().spoil(desc);
    VeskGameData chart;
    EXPECT_FALSE(loadChart(chart, desc));
    EXPECT_NE(chart.refusalReason(), nullptr);
    EXPECT_EQ(chart.markCount(), 0);  // nothing half-loaded is left
    EXPECT_TRUE(chart.m_tempo.empty());
}

// At namespace scope, so the lambdas below can use them without a capture.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Tempo must lie between 1 and 60000, so 0, -120 and 60001 are refused. There must be a tempo
// entry, a way point and a camera key. The times and lengths listed here must be finite.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChartRefusal,
    ::testing::Values(RefusalRow{"NoTempo", [](ChartDesc& s) { s.tempo.clear(); }},
                      RefusalRow{"BpmZero", [](ChartDesc& s) { s.tempo[1].bpm = 0; }},
                      RefusalRow{"BpmNegative", [](ChartDesc& s) { s.tempo[0].bpm = -120; }},
                      RefusalRow{"BpmAbsurd", [](ChartDesc& s) { s.tempo[0].bpm = 60001; }},
                      RefusalRow{"NoWayPoint", [](ChartDesc& s) { s.wayPoints.clear(); }},
                      RefusalRow{"NoCameraKey", [](ChartDesc& s) { s.cameraKeys.clear(); }},
                      RefusalRow{"EndTimeNaN", [](ChartDesc& s) { s.endTime = kNaN; }},
                      RefusalRow{"ReferenceTimeInfinite", [](ChartDesc& s) { s.scoreReferenceTime = kInf; }},
                      RefusalRow{"FogEndNaN", [](ChartDesc& s) { s.fogEndTime = kNaN; }},
                      RefusalRow{"AppearLeadNaN", [](ChartDesc& s) { s.marks[2].appearLead = kNaN; }},
                      RefusalRow{"LongLengthInfinite", [](ChartDesc& s) { s.marks[2].longLength = kInf; }},
                      RefusalRow{"SubTickIntervalNaN",
                                 [](ChartDesc& s) { s.marks[5].subTickInterval = kNaN; }}),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

// Large or negative header times are the chart's own business: they load as given and become
// milliseconds through the saturating conversion where they are used.
TEST(ChartReader, KeepsLargeAndNegativeHeaderTimes) {
    ChartDesc desc = vesk::content::sampleChart(6);
    desc.endTime = 7200.0f;
    desc.scoreReferenceTime = -7.9e15f;
    // 1e10 s is 1e13 ms, far beyond the 2147483647 of a signed 32-bit integer, yet the stored
    // seconds stay as given.
    desc.fogEndTime = 1.0e10f;
    VeskGameData chart;
    ASSERT_TRUE(loadChart(chart, desc)) << chart.refusalReason();
    EXPECT_EQ(chart.m_endTime, 7200.0f);
    EXPECT_EQ(chart.m_scoreReferenceTime, -7.9e15f);
    EXPECT_EQ(chart.m_fogEndTime, 1.0e10f);
}

TEST(ChartReader, RefusesTablesAndCountsThatRunPastTheEnd) {
    ChartLayout layout;
    // The layout tells where the writer put each section, so the rows can hit a count without
    // fixed byte positions.
    const std::vector<unsigned char> good = bytesOf(vesk::content::sampleChart(6), &layout);
    struct Row {
        const char* name;
        int at;
        uint32_t value;
    };
    const int size = static_cast<int>(good.size());
    // Positions 0, 16 and 20 are the offset table's entries for sections 0, 4 and 5. For the row
    // one past: with 1000 bytes left, 10 marks of 99 bytes fit and 11 do not. 0x10000000 way
    // points of 16 bytes need 4294967296 bytes, which is 0 in 32-bit arithmetic, so a size check
    // that multiplies in 32 bits would let that row through.
    const Row rows[] = {
        {"header offset", 0, static_cast<uint32_t>(size)},
        {"camera offset", 16, 0xFFFFFFF0u},
        {"background offset", 20, static_cast<uint32_t>(size) + 100},
        {"mark count", layout.marks - 4, 0x7FFFFFFF},
        {"mark count one past what is left", layout.marks - 4,
         static_cast<uint32_t>((size - layout.marks) / 99 + 1)},
        {"way point count", layout.sections[2], 0x10000000},
        {"string count", layout.sections[3], 0x7FFFFFFF},
        {"camera count", layout.sections[4], 0x08000000},
        {"colour key count", layout.sections[8], 1000},
        {"model count", layout.sections[9], 0x40000000},
        {"extension block offset", layout.extensionTable + 8, 0x7FFFFFFF},
    };
    for (const Row& r : rows) {
        // A fresh copy each time, so one change is tested alone.
        std::vector<unsigned char> b = good;
        put32(b, r.at, r.value);
        VeskGameData chart;
        EXPECT_FALSE(loads(b, chart)) << r.name;
    }
    VeskGameData chart;
    // 39 bytes are one short of the ten four-byte offsets.
    EXPECT_EQ(chart.LoadGameData(good.data(), 39, false), 0);
    EXPECT_EQ(chart.LoadGameData(nullptr, 0, false), 0);
    // An extension table cut short is refused; one cut off entirely is absent.
    std::vector<unsigned char> cut(good.begin(), good.begin() + layout.extensionTable + 10);
    // Ten of the table's sixteen offset bytes are left, so it is started but not whole.
    EXPECT_FALSE(loads(cut, chart));
    // Cutting at the start of the table instead makes it absent, and the chart loads with the
    // defaults.
    cut.resize(static_cast<size_t>(layout.extensionTable));
    ASSERT_TRUE(loads(cut, chart));
    EXPECT_EQ(chart.m_styleKeys[1].routeColour, 0xFFFFFFFFu);
    EXPECT_FALSE(chart.m_styleKeys[1].fog);
    EXPECT_EQ(chart.m_objects[1].parent, nullptr);
}

// Every cut of a valid chart and of its second-hand file, and seeded random
// changes of their bytes, load or are refused without reading outside the
// buffer (the sanitizer build checks the reads).
TEST(ChartReader, EveryTruncationAndMutationLoadsOrIsRefused) {
    const ChartDesc desc = vesk::content::sampleChart(20);
    const std::vector<unsigned char> good = bytesOf(desc);
    const std::vector<unsigned char> ext = buildChartExt(vesk::content::sampleChartExt(desc));
    int loaded = 0;
    // The range includes 0, where the buffer is empty, and the full size.
    for (size_t n = 0; n <= good.size(); ++n) {
        // An exact-size copy so that any read past n is outside the allocation.
        std::vector<unsigned char> b(good.begin(), good.begin() + static_cast<long>(n));
        VeskGameData chart;
        const bool ok = chart.LoadGameData(b.data(), static_cast<int>(n), false) == 1 &&
                        chart.LoadBGData(b.data(), static_cast<int>(n)) == 1;
        // Whatever loads must also stand up to use: the timing windows are built and Build runs
        // with no asset loader.
        if (ok) {
            ++loaded;
            chart.BuildTimingData(false, false);
            EXPECT_EQ(chart.Build(nullptr), 1);
        }
    }
    EXPECT_GE(loaded, 1);  // the whole file, and cuts at the extension table
    // One valid chart takes the cuts in turn, so each load also meets what the one before it left.
    VeskGameData main;
    ASSERT_TRUE(loads(good, main));
    for (size_t n = 0; n <= ext.size(); ++n) {
        std::vector<unsigned char> b(ext.begin(), ext.begin() + static_cast<long>(n));
        const int r = main.LoadExtData(b.data(), static_cast<int>(n));
        // Only the whole file has a fixed result; for a cut, not reading past the end is what
        // counts.
        if (n == ext.size()) {
            EXPECT_EQ(r, 1);
        }
    }
    // The seed is fixed, so a failing round happens again in the next run.
    std::mt19937 rng(20261226u);
    for (int round = 0; round < 3000; ++round) {
        // Rounds 2, 5, 8 and so on alter the second-hand file, 1000 of the 3000; the rest alter
        // the chart.
        const bool onExt = round % 3 == 2;
        std::vector<unsigned char> b = onExt ? ext : good;
        // One to four bytes get a random value, which may be the one they had.
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < changes; ++c) b[rng() % b.size()] = static_cast<unsigned char>(rng());
        VeskGameData chart;
        if (onExt) {
            // The main chart is intact here, so the altered file has marks to pair with.
            ASSERT_TRUE(loads(good, chart));
            if (chart.LoadExtData(b.data(), static_cast<int>(b.size())) == 1) {
                chart.BuildTimingData(false, true);
                chart.Build(nullptr);
            }
        } else if (loads(b, chart)) {
            chart.BuildTimingData(false, false);
            chart.Build(nullptr);
            // Asks for the camera at 2500 ms, so camera code also runs on a chart that may hold
            // altered numbers.
            chart.GetCameraData(2500.0f, true);
        }
    }
}
