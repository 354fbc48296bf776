// The model reader: the layout, what the writer writes, the bind pose, and
// files that are cut short or index outside their tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/framework/QelModelData.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tools/content/formats/model_writers.h"

namespace {

using model_test::Bytes;
using vesk::content::buildModel;
using vesk::content::ModelMeshDesc;

// Hands back the reader's own verdict, so one helper serves the tests that expect a load and those
// that expect a refusal. The reader takes the length as an int, hence the cast.
bool load(QelModelData& model, const std::vector<uint8_t>& bytes) {
    return model.LoadModelData(bytes.data(), static_cast<int>(bytes.size()));
}

// One mesh written by hand: two textures, three points, one triangle on
// texture 1, one line, one root bone weighting point 2.
std::vector<uint8_t> handMadeMesh() {
    Bytes b;
    // The mesh count, then the count and names of this mesh's textures. Two names are needed
    // because the layer below uses index 1, which would read as untextured if there were one name.
    b.i32(1).i32(2).str8("ab").str8("skin");
    b.i32(3).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0);
    // Each of the eight header floats holds its own index, so a header read one float early or
    // late fails the checks on entries 3 and 7.
    for (int i = 0; i < 8; ++i) b.f32(static_cast<float>(i));
    // In order: one layer, kind 0, texture 1, a stated vertex count of 3, one polygon, three
    // corners in it. One triangle yields 3 vertices, so the stated count needs no lowering.
    b.i32(1).i32(0).i32(1).i32(3).i32(1).i32(3);
    // Each corner is a point index followed by its u and v.
    b.i32(0).f32(0.0f).f32(0.5f).i32(1).f32(1.0f).f32(0.5f).i32(2).f32(0.5f).f32(1.0f);
    b.i32(1).i32(0).i32(2);
    // One bone named "b", parent -1 for a root, no children, then one weight: point 2 at 0.5.
    b.i32(1).str8("b").i32(-1).i32(0).i32(1).i32(2).f32(0.5f);
    b.f32(9).f32(9).f32(9);     // pivot
    b.f32(1).f32(2).f32(3);     // position
    b.f32(2).f32(2).f32(2);     // scale
    b.f32(0).f32(0.5f).f32(0);  // heading, pitch, bank
    return b.out;
}

// Checks the fields against the values handMadeMesh wrote. Counts use ASSERT because the lines
// after them index into those tables, and an EXPECT would carry on into an element that is not
// there.
TEST(ModelReader, ReadsTheLayoutBigEndian) {
    QelModelData model;
    ASSERT_TRUE(load(model, handMadeMesh()));
    ASSERT_EQ(model.GetMeshCount(), 1);
    const QelModelMesh& m = model.GetMesh(0);
    ASSERT_EQ(m.GetTextureCount(), 2);
    EXPECT_STREQ(m.m_textureNames[1].data(), "skin");
    ASSERT_EQ(m.GetPointCount(), 3);
    EXPECT_EQ(m.m_points[2].y, 1.0f);
    EXPECT_EQ(m.m_header[3], 3.0f);
    EXPECT_EQ(m.m_header[7], 7.0f);
    ASSERT_EQ(m.GetLayerCount(), 1);
    const QelModelLayer& layer = *m.m_layers[0];
    EXPECT_EQ(layer.m_kind, 0);
    EXPECT_EQ(layer.m_textureIndex, 1);
    EXPECT_EQ(layer.m_vertexCount, 3);
    ASSERT_EQ(layer.m_polygons.size(), 1u);
    EXPECT_EQ(layer.m_polygons[0].vertices[2].point, 2);
    EXPECT_EQ(layer.m_polygons[0].vertices[2].v, 1.0f);
    EXPECT_EQ(m.GetLineCount(), 1);
    EXPECT_EQ(m.m_lines[1], 2);
    ASSERT_EQ(m.GetBoneCount(), 1);
    const QelBoneInfo& bone = m.m_bones[0];
    EXPECT_STREQ(bone.m_name.data(), "b");
    EXPECT_EQ(bone.m_parent, -1);
    ASSERT_EQ(bone.m_weights.size(), 1u);
    EXPECT_EQ(bone.m_weights[0].weight, 0.5f);
    EXPECT_EQ(bone.m_pivot.x, 9.0f);
    EXPECT_EQ(bone.m_transform.translate.z, 3.0f);
    EXPECT_EQ(bone.m_transform.scale.y, 2.0f);
    EXPECT_EQ(bone.m_transform.rotate.pitch, -0.5f) << "the stored pitch is negated";
    ASSERT_EQ(m.m_roots, std::vector<int>{0});
    // A root's inverse bind matrix is the inverse of its own local matrix.
    matrix44 inverse = bone.m_localMatrix;
    inverse.Invert();
    EXPECT_TRUE(model_test::matricesNear(bone.m_inverseBindMatrix, inverse));
}

TEST(ModelReader, BonesChainTheirRestMatricesAndApplyThePitchAsStored) {
    ModelMeshDesc arm = vesk::content::armMesh();
    // Turning and scaling the parent makes the order of the two matrices matter. With translations
    // alone, parent times child and child times parent would be equal, and a swapped chain would
    // pass.
    arm.bones[0].rotation = {0.3f, 0.0f, 0.2f};
    arm.bones[0].scale = {2.0f, 1.0f, 1.0f};
    arm.bones[1].rotation = {0.0f, 1.5707964f, 0.0f};
    QelModelData model;
    ASSERT_TRUE(load(model, buildModel({arm})));
    const QelModelMesh& m = model.GetMesh(0);
    const matrix44& l0 = m.m_bones[0].m_localMatrix;
    const matrix44& l1 = m.m_bones[1].m_localMatrix;
    matrix44 chain = l0;
    // The rest matrix of bone 1 is the parent's local matrix times its own, in that order. Its
    // inverse bind matrix has to undo the whole chain, not just the local part.
    chain.Mul(l1);
    matrix44 inverse = chain;
    inverse.Invert();
    EXPECT_TRUE(model_test::matricesNear(m.m_bones[1].m_inverseBindMatrix, inverse));
    // The same rule from the other side: inverse bind times rest gives the identity, so a skinned
    // point stays put while the bones are in their rest pose.
    matrix44 product = m.m_bones[1].m_inverseBindMatrix;
    product.Mul(chain);
    EXPECT_TRUE(model_test::matricesNear(product, matrix44()));
    // The file's pitch +90 degrees, negated in memory, turns +z down to -y.
    vector3 z(0.0f, 0.0f, 1.0f);
    // The pitch takes (0, 0, 1) to (0, -1, 0), and the bone's position (1, 0, 0) is then added,
    // giving (1, -1, 0). Without the sign change y would come out as +1.
    z.Mul(l1);
    EXPECT_NEAR(z.x, 1.0f, 1e-5f) << "bone 1 sits at x = 1";
    EXPECT_NEAR(z.y, -1.0f, 1e-5f);
    EXPECT_NEAR(z.z, 0.0f, 1e-5f);
    EXPECT_EQ(m.m_roots, std::vector<int>{0});
}

TEST(ModelReader, KeepsWhatTheWriterWrites) {
    ModelMeshDesc five;
    five.points.assign(5, {0, 0, 0});
    // A stated vertex count of -1 goes through the writer and loads here, unlike the -2 in the
    // refusal table.
    five.layers.push_back({0, -1, -1, {{{0}, {1}, {2}, {3}, {4}}}});
    QelModelData model;
    ASSERT_TRUE(load(model, buildModel({vesk::content::cubeMesh(), five, vesk::content::ringMesh(8)})));
    ASSERT_EQ(model.GetMeshCount(), 3);
    const QelModelMesh& cube = model.GetMesh(0);
    EXPECT_EQ(cube.GetPointCount(), 8);
    EXPECT_EQ(cube.GetLineCount(), 12);
    // Six faces of two triangles with three vertices each make 36.
    EXPECT_EQ(cube.m_layers[0]->m_vertexCount, 36);
    EXPECT_EQ(cube.m_layers[0]->m_textureIndex, 0);
    EXPECT_EQ(cube.GetBoneCount(), 0) << "no bones, no bone arrays";
    EXPECT_TRUE(cube.m_roots.empty());
    const QelModelMesh& m5 = model.GetMesh(1);
    ASSERT_EQ(m5.m_layers[0]->m_polygons[0].vertices.size(), 5u) << "a 5-gon is kept as read";
    EXPECT_EQ(m5.m_layers[0]->m_vertexCount, 0) << "it yields nothing when built";
    EXPECT_EQ(model.GetMesh(2).GetPointCount(), 16);
    EXPECT_EQ(model.GetMesh(2).m_bones[0].m_weights.size(), 16u);
}

// Every cut of a good file is refused, and leaves the model empty.
TEST(ModelReader, RefusesEveryFileCutShort) {
    const std::vector<uint8_t> whole = buildModel({vesk::content::armMesh(), vesk::content::cubeMesh()});
    QelModelData model;
    // Starts at 0, so an empty input is covered too. The same model is used throughout, which also
    // shows that a refused load leaves nothing behind to upset the good load at the end.
    for (size_t n = 0; n < whole.size(); ++n) {
        ASSERT_FALSE(model.LoadModelData(whole.data(), static_cast<int>(n))) << "cut at " << n;
        ASSERT_EQ(model.GetMeshCount(), 0);
    }
    EXPECT_TRUE(load(model, whole));
}

TEST(ModelReader, RefusesCountsAndIndexesOutsideTheFileOrItsTables) {
    struct Row {
        const char* name;
        // Edits the mesh description before it is written, so the file is well formed apart from
        // the one bad value and the refusal can be put down to that value.
        std::function<void(ModelMeshDesc&)> damage;
    };
    const Row rows[] = {
        {"polygon point past the points", [](ModelMeshDesc& m) { m.layers[0].polygons[0][1].point = 6; }},
        {"negative polygon point", [](ModelMeshDesc& m) { m.layers[0].polygons[1][0].point = -1; }},
        {"line end past the points", [](ModelMeshDesc& m) { m.lines[3][1] = 6; }},
        {"weight point past the points", [](ModelMeshDesc& m) { m.bones[1].weights[2].first = 99; }},
        {"negative weight point", [](ModelMeshDesc& m) { m.bones[0].weights[0].first = -3; }},
        {"parent past the bones", [](ModelMeshDesc& m) { m.bones[1].parent = 2; }},
        {"child past the bones", [](ModelMeshDesc& m) { m.bones[0].children = {2}; }},
        {"negative child", [](ModelMeshDesc& m) { m.bones[0].children = {-1}; }},
        {"bone its own parent", [](ModelMeshDesc& m) { m.bones[1].parent = 1; }},
        {"parents in a cycle", [](ModelMeshDesc& m) { m.bones[0].parent = 1; }},
        {"negative vertex count", [](ModelMeshDesc& m) { m.layers[0].vertexCount = -2; }},
    };
    for (const Row& r : rows) {
        ModelMeshDesc arm = vesk::content::armMesh();
        r.damage(arm);
        QelModelData model;
        // The sound cube goes first, so the mesh count of 0 shows that a mesh already read is
        // dropped when a later one is refused.
        EXPECT_FALSE(load(model, buildModel({vesk::content::cubeMesh(), arm}))) << r.name;
        EXPECT_EQ(model.GetMeshCount(), 0) << r.name;
        EXPECT_NE(model.GetRefusal(), nullptr) << r.name;
    }
    // Counts the file cannot hold, at each kind of count.
    const std::vector<uint8_t> good = buildModel({vesk::content::armMesh()});
    for (size_t at : {size_t{0}, size_t{4}, size_t{8}}) {
        // 0x10000000 is positive yet too large to size in 32 bits: at 12 bytes a point it comes to
        // 0xC0000000, which is negative as an int. A check made after such a multiplication would
        // let it through.
        for (int count : {-1, 0x7FFFFFFF, 0x10000000}) {
            std::vector<uint8_t> b = good;
            // Overwrites the count in the file's big-endian order: s = 0 takes the top byte, so
            // 0x10000000 becomes 10 00 00 00.
            for (int s = 0; s < 4; ++s)
                b[at + static_cast<size_t>(s)] = static_cast<uint8_t>(count >> (24 - 8 * s));
            QelModelData model;
            EXPECT_FALSE(load(model, b)) << "count " << count << " at " << at;
        }
    }
}

TEST(ModelReader, TextureIndexesOutsideTheTexturesReadAsUntextured) {
    struct Row {
        int textures;
        int index;
        int want;
    } rows[] = {{0, 0, -1}, {1, 1, -1}, {2, 1, 1}, {2, -7, -1}, {1, 0x7FFFFFFF, -1}};
    // A bad texture index is not a reason to refuse the file, unlike a bad point or bone index:
    // the layer loads with -1. An index stands if it is at least 0 and below the texture count, so
    // 1 of 2 is kept and 1 of 1 is not.
    for (const Row& r : rows) {
        ModelMeshDesc arm = vesk::content::armMesh();
        arm.textures.assign(static_cast<size_t>(r.textures), "t");
        arm.layers[0].texture = r.index;
        QelModelData model;
        ASSERT_TRUE(load(model, buildModel({arm})));
        EXPECT_EQ(model.GetMesh(0).m_layers[0]->m_textureIndex, r.want) << r.textures << " " << r.index;
    }
}

TEST(ModelReader, AVertexCountAboveWhatThePolygonsYieldIsHeldToIt) {
    ModelMeshDesc arm = vesk::content::armMesh();
    // The arm's polygons yield 12 vertices, so this huge claim is cut to 12. Anything sized from
    // the stated number would otherwise be far larger than the polygons can fill.
    arm.layers[0].vertexCount = 0x7FFFFFF0;
    arm.layers.push_back({1, -1, 3, {{{0}, {1}, {2}, {3}}}});
    QelModelData model;
    ASSERT_TRUE(load(model, buildModel({arm})));
    EXPECT_EQ(model.GetMesh(0).m_layers[0]->m_vertexCount, 12);
    EXPECT_EQ(model.GetMesh(0).m_layers[1]->m_vertexCount, 3) << "a smaller stated count stands";
}

TEST(ModelReader, ThePathFormKeepsThePathAsTheName) {
    vesk::test::TempDir dir;
    const std::vector<uint8_t> bytes = buildModel({vesk::content::armMesh()});
    files_test::writeFile(dir.file("arm.vkmo"), std::string(bytes.begin(), bytes.end()));
    // Must come before the load: "arm.vkmo" is a bare name, and it is found because the file slots
    // now point at the temporary directory.
    files_test::pointSlots(dir, dir.path(), dir.path(), dir.path());
    QelModelData model;
    ASSERT_TRUE(model.LoadModelData("arm.vkmo"));
    EXPECT_STREQ(model.GetFileName(), "arm.vkmo");
    EXPECT_EQ(model.GetMesh(0).GetBoneCount(), 2);
    QelModelData missing;
    EXPECT_FALSE(missing.LoadModelData("none.vkmo"));
    EXPECT_EQ(missing.GetFileName(), nullptr);
    // Release clears the name together with the meshes, so a released model looks the same as one
    // whose load failed.
    model.Release();
    EXPECT_EQ(model.GetFileName(), nullptr);
    EXPECT_EQ(model.GetMeshCount(), 0);
}

}  // namespace
