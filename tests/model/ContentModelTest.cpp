// vesk-content with models and motions: the sample content it writes, dumps
// recognised by content or extension, and damaged files refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/files/FilesTestSupport.h"
#include "tests/model/ModelTestSupport.h"

namespace {

using files_test::quote;

// Each call overwrites both strings, so they must be checked before the next run. The result is
// the tool's exit status.
int runTool(const vesk::test::TempDir& dir, const std::string& args, std::string& out, std::string& err) {
    const files_test::ToolResult r = files_test::runTool(dir, VESK_CONTENT_EXE, args);
    out = r.out;
    err = r.err;
    return r.status;
}

// A one-mesh model by hand: no textures, one point, no layers, lines or bones.
std::string handModel() {
    // Three ints, three coordinates, eight floats and three closing zero counts make 12 + 12 + 32
    // + 12 = 68 bytes, the bytesRead expected of the dump below.
    model_test::Bytes b;
    b.i32(1).i32(0).i32(1).f32(1).f32(2).f32(3);
    for (int i = 0; i < 8; ++i) b.f32(0.5f);
    b.i32(0).i32(0).i32(0);
    return std::string(b.out.begin(), b.out.end());
}

TEST(ContentModels, WritesTheSamplesAndDumpsThemByContentOrExtension) {
    vesk::test::TempDir dir;
    std::string out, err;
    for (const char* kind : {"cube", "arm", "ring"}) {
        ASSERT_EQ(
            runTool(dir, std::string("model ") + quote(dir.file(std::string(kind) + ".vkmo")) + " " + kind,
                    out, err),
            0)
            << err;
    }
    for (const char* kind : {"wave", "spin"}) {
        ASSERT_EQ(
            runTool(dir, std::string("motion ") + quote(dir.file(std::string(kind) + ".vksc")) + " " + kind,
                    out, err),
            0)
            << err;
    }
    // An unknown kind must make the tool fail.
    EXPECT_NE(runTool(dir, "model " + quote(dir.file("x.vkmo")) + " teapot", out, err), 0);
    files_test::writeFile(dir.file("hand.vkmo"), handModel());
    const std::string arm = files_test::readFile(dir.file("arm.vkmo"));
    const std::string wave = files_test::readFile(dir.file("wave.vksc"));
    // Under a neutral extension only the content can tell a model from a motion.
    files_test::writeFile(dir.file("arm.bin"), arm);
    files_test::writeFile(dir.file("wave.bin"), wave);
    // A single missing byte is enough for a model to be refused. The cut files keep their
    // extensions, so the refusal can name the format.
    files_test::writeFile(dir.file("cut.vkmo"), arm.substr(0, arm.size() - 1));
    files_test::writeFile(dir.file("cut.vksc"), wave.substr(0, 100));
    // Each row looks for one fragment of the output, so a file may appear several times. The spin
    // fragment stops inside a number: 6.28318 begins 2 pi, a full turn reached at time 1.
    struct Row {
        const char* name;
        bool ok;
        const char* expect;  // in stdout when ok, in stderr otherwise
    } rows[] = {
        {"cube.vkmo", true, "\"textures\":[\"cube\"],\"points\":8,"},
        {"cube.vkmo", true,
         "\"vertexCount\":36,\"polygons\":[4,4,4,4,4,4]}],\"lines\":12,\"bones\":[],\"roots\":[]"},
        {"arm.bin", true, "\"format\":\"model\""},
        {"arm.bin", true,
         "{\"name\":\"lower\",\"parent\":0,\"children\":[],\"weights\":4,\"position\":[1,0,0]"},
        {"ring.vkmo", true, "\"points\":32,"},
        {"hand.vkmo", true,
         "\"bytesRead\":68,\"meshes\":[{\"textures\":[],\"points\":1,\"extents\":[0.5,0.5]"},
        {"wave.bin", true, "\"format\":\"motion\""},
        {"wave.bin", true, "\"frameRate\":30,\"firstFrame\":0,\"lastFrame\":60,"},
        {"spin.vksc", true, "{\"pre\":1,\"post\":2,\"keys\":[[3,0,0],[3,1,6.28318"},
        {"cut.vkmo", false, "model refused: the file is cut short"},
        {"cut.vksc", false, "motion refused: "},
    };
    // The exit status must agree with ok before the text is searched, and the whole text is
    // printed on a mismatch.
    for (const Row& r : rows) {
        const int status = runTool(dir, "dump " + quote(dir.file(r.name)), out, err);
        EXPECT_EQ(status == 0, r.ok) << r.name << ": " << err;
        const std::string& text = r.ok ? out : err;
        EXPECT_NE(text.find(r.expect), std::string::npos) << r.name << ": " << text;
    }
}

}  // namespace
