// vesk-content dump of images, texture banks and UV banks: each is recognised
// by its content or its usual name, read through the library's readers, and
// refused with a reason when damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/files/FilesTestSupport.h"
#include "tools/content/formats/image_writers.h"

namespace {

using files_test::quote;

std::string str(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

std::vector<uint8_t> samplePng() {
    vesk::content::PngImage img;
    img.width = 5;
    img.height = 3;
    img.colorType = 6;
    img.rows.assign(vesk::content::pngRowBytes(img) * 3, 0x40);
    std::vector<uint8_t> out;
    // A value-returning helper cannot use ASSERT_TRUE, which needs a void function, so a failed
    // write is recorded here and the test goes on with whatever is in out.
    EXPECT_TRUE(vesk::content::writePng(img, out));
    return out;
}

std::vector<uint8_t> sampleTga() {
    vesk::content::TgaImage t;
    t.type = 10;
    t.width = 3;
    t.height = 2;
    t.depth = 24;
    // Type 10 is run-length coded true colour. The pixels are given unpacked: 3 x 2 pixels of 3
    // bytes make 18.
    t.pixels.assign(18, 7);
    return vesk::content::buildTga(t);
}

// Written by hand with Python's struct and zlib: a 2x1 RGB PNG.
std::string pythonPng() {
    const unsigned char bytes[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                   0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                                   0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00,
                                   0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x60, 0x64, 0x62,
                                   0x66, 0x61, 0x05, 0x00, 0x00, 0x2a, 0x00, 0x10, 0x1a, 0xcc, 0x8c, 0x24,
                                   0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed because the data holds zero bytes, which would end a C string early.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A 2x2 grey TGA written byte by byte (type 3, 8 bits, top-down).
std::string handTga() {
    // The header takes 18 bytes with little-endian sizes: type 3 at byte 2, width 2 at byte 12,
    // height 2 at byte 14, depth 8 at byte 16, and 0x20 for top-down rows. The four pixels 1 to 4
    // follow, hence the dataSize of 4 expected below.
    const unsigned char bytes[] = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0x20, 1, 2, 3, 4};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(ContentImages, DumpRecognisesEachFormatAndRefusesDamagedFiles) {
    const std::vector<uint8_t> png = samplePng();
    const std::vector<uint8_t> tga = sampleTga();
    const std::vector<uint8_t> bank = vesk::content::buildTextureBank({png, tga});
    // The second list has texture 0xFFFF and no rectangles; the dump shows that index as -1.
    const std::vector<uint8_t> uv = vesk::content::buildUvBank({{2, {{1, 2, 3, 4}}}, {0xFFFF, {}}});
    struct Row {
        const char* name;
        std::string bytes;
        bool ok;
        std::string expect;  // in stdout when ok, in stderr otherwise
    };
    // The same bytes come under telling and neutral names, so both routes of recognition run. The
    // bank's first entry lies at 18: 6 header bytes plus three 4-byte offsets, one more than its
    // two entries, so 12 bytes cut the table. The UV bank has 6 + 2 x 4 = 14 bytes of table, list
    // 0 up to 26 and the 4-byte head of list 1 up to 30, so 28 bytes cut that head.
    const Row rows[] = {
        {"a.png", str(png), true, "\"format\":\"image\",\"size\":"},
        {"no-name", str(png), true, "\"kind\":\"png\",\"width\":5,\"height\":3,\"textureWidth\":8"},
        {"python.png", pythonPng(), true,
         "\"width\":2,\"height\":1,\"textureWidth\":2,\"textureHeight\":1,"
         "\"format\":\"RGB888\""},
        {"x.tga", str(tga), true, "\"kind\":\"tga\",\"width\":3,\"height\":2"},
        {"img3.bin", handTga(), true, "\"format\":\"L8\",\"paletteBytes\":0,\"dataSize\":4"},
        {"img.dat", str(bank), true, "\"format\":\"texture-bank\""},
        {"bank.bin", str(bank), true, "\"count\":2,\"entries\":[{\"offset\":18,"},
        {"uv.dat", str(uv), true, "\"format\":\"uv-bank\""},
        {"lists.bin", str(uv), true,
         "\"lists\":[{\"texture\":2,\"rects\":[[1,2,3,4]]},{\"texture\":-1,\"rects\":[]}]"},
        {"cut.png", str(png).substr(0, 50), false, "PNG refused by the decoder"},
        {"bad.tga", std::string("\0\0\x07", 3) + std::string(20, '\0'), false,
         "not an image the decoder takes"},
        {"img.dat", str(bank).substr(0, 12), false, "table of 2 entries runs past its end"},
        {"uvdata.dat", str(uv).substr(0, 28), false, "list 1 runs past the end"},
    };
    for (const Row& r : rows) {
        // A new directory for each row keeps the two img.dat rows apart.
        vesk::test::TempDir dir;
        const std::string path = dir.file(r.name);
        files_test::writeFile(path, r.bytes);
        const files_test::ToolResult t = files_test::runTool(dir, VESK_CONTENT_EXE, "dump " + quote(path));
        const std::string& text = r.ok ? t.out : t.err;
        EXPECT_EQ(t.status == 0, r.ok) << r.name << ": " << t.err;
        EXPECT_NE(text.find(r.expect), std::string::npos) << r.name << ": " << text;
    }
}

}  // namespace
