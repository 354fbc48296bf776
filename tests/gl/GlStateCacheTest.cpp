// The GL state cache on a real context. A call the cache skips is caught by
// changing the state behind its back with a raw GL call: when the raw value
// survives a repeated request, the request never reached GL.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "qelc/QelcDevice.h"
#include "qelc/QelcGLVBO.h"
#include "qelc/QelcTexture.h"
#include "tests/support/TestGlContext.h"

namespace {

using qelc::QelcDevice;
using GL = qelc::QelcDevice::GL;

// Compares what the device layer's state cache sends with what GL really holds, on one context
// shared by the tests. The small readers fetch GL's own state, and a table of cached calls pairs
// each cached setter with the raw GL call and a reader that turns the state back into the same
// small number. The tests walk that table to show when a request is skipped, sent or forgotten.
// Other tests cover matrices, textures, vertex buffers and the call counter, where a stale cache
// entry would show as wrong GL state. Because the cache and the context outlive a test, the
// fixture brings both back to a known start.
GLint intState(GLenum which) {
    GLint v = 0;
    glGetIntegerv(which, &v);
    return v;
}

float floatState(GLenum which) {
    // GL writes as many floats as the state has, four for the current colour, so the buffer has
    // room for a whole matrix although only the first value is returned.
    GLfloat v[16] = {};
    glGetFloatv(which, v);
    return v[0];
}

const void* pointerState(GLenum which) {
    void* p = nullptr;
    glGetPointerv(which, &p);
    return p;
}

// Each row serves as a distinct client address, so a pointer read back from GL can be turned into
// the row number. The contents are never drawn.
const GLshort kArrays[3][8] = {};

// One cached setter in three views that share a numbering: after raw(1) reaches GL, read() returns
// 1. A new row must keep that round trip exact, or the tests cannot tell a skipped call from a
// sent one.
struct CachedCall {
    const char* name;
    std::function<void(int)> viaCache;  // value 0, 1 or 2
    std::function<void(int)> raw;
    std::function<long()> read;  // the state GL holds, as the same value
};

// Gives the four client arrays an index so that loops can run over them.
GLenum clientCap(int i) {
    static const GLenum kCaps[4] = {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY};
    return kCaps[i];
}

std::vector<CachedCall> cachedCalls() {
    // The colour rows encode the value in red: value 1 is sent as 100, and 100 / 50 - 1 gives 1
    // again.
    std::vector<CachedCall> rows = {
        {"setColor", [](int v) { GL::setColor(static_cast<uint8_t>(50 * (v + 1)), 0, 0, 255); },
         [](int v) { glColor4ub(static_cast<GLubyte>(50 * (v + 1)), 0, 0, 255); },
         [] { return std::lround(floatState(GL_CURRENT_COLOR) * 255.0f) / 50 - 1; }},
        {"setColor4f", [](int v) { GL::setColor4f(0.2f * (v + 1), 0, 0, 1); },
         [](int v) { glColor4ub(static_cast<GLubyte>(51 * (v + 1)), 0, 0, 255); },
         [] { return std::lround(floatState(GL_CURRENT_COLOR) * 255.0f) / 51 - 1; }},
        {"setLineWidth", [](int v) { GL::setLineWidth(2.0f + v); }, [](int v) { glLineWidth(2.0f + v); },
         [] { return std::lround(floatState(GL_LINE_WIDTH)) - 2; }},
        {"setMatrixMode",
         [](int v) {
             GL::setMatrixMode(v == 0 ? GL_MODELVIEW : v == 1 ? GL_PROJECTION : GL_TEXTURE);
         },
         [](int v) {
             glMatrixMode(v == 0 ? GL_MODELVIEW : v == 1 ? GL_PROJECTION : GL_TEXTURE);
         },
         [] {
             const GLint m = intState(GL_MATRIX_MODE);
             return m == GL_MODELVIEW ? 0L : m == GL_PROJECTION ? 1L : 2L;
         }},
        {"vertexPointer", [](int v) { GL::vertexPointer(2, GL_SHORT, 8, kArrays[v]); },
         [](int v) { glVertexPointer(2, GL_SHORT, 0, kArrays[v]); },
         [] {
             // Subtracting the table's start from the pointer, both seen as rows of eight shorts,
             // gives the row number directly.
             return static_cast<long>(
                 static_cast<const GLshort(*)[8]>(pointerState(GL_VERTEX_ARRAY_POINTER)) - kArrays);
         }},
        {"colorPointer", [](int v) { GL::colorPointer(4, GL_UNSIGNED_BYTE, 0, kArrays[v]); },
         [](int v) { glColorPointer(4, GL_UNSIGNED_BYTE, 0, kArrays[v]); },
         [] {
             return static_cast<long>(static_cast<const GLshort(*)[8]>(pointerState(GL_COLOR_ARRAY_POINTER)) -
                                      kArrays);
         }},
        {"texCoordPointer", [](int v) { GL::texCoordPointer(2, GL_SHORT, 0, kArrays[v]); },
         [](int v) { glTexCoordPointer(2, GL_SHORT, 0, kArrays[v]); },
         [] {
             return static_cast<long>(
                 static_cast<const GLshort(*)[8]>(pointerState(GL_TEXTURE_COORD_ARRAY_POINTER)) - kArrays);
         }},
        {"activeTexture", [](int v) { GL::activeTexture(v & 1); },
         [](int v) { glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + (v & 1))); },
         [] { return static_cast<long>(intState(GL_ACTIVE_TEXTURE) - GL_TEXTURE0); }},
        {"bindTexture2D", [](int v) { GL::bindTexture2D(static_cast<GLuint>(100 + v)); },
         [](int v) { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(100 + v)); },
         [] { return static_cast<long>(intState(GL_TEXTURE_BINDING_2D) - 100); }},
    };
    // Adds one row per client array, where odd values enable and even values disable. The index is
    // captured by value because the lambdas outlive the loop.
    for (int i = 0; i < 4; ++i) {
        rows.push_back({"clientState", [i](int v) { GL::setClientState(clientCap(i), (v & 1) != 0); },
                        [i](int v) {
                            if (v & 1)
                                glEnableClientState(clientCap(i));
                            else
                                glDisableClientState(clientCap(i));
                        },
                        [i] { return static_cast<long>(glIsEnabled(clientCap(i)) ? 1 : 0); }});
    }
    return rows;
}

class GlStateCache : public ::testing::Test {
  protected:
    void SetUp() override {
        m_gl = vesk_test::TestGlContext::shared();
        if (!m_gl->valid()) GTEST_SKIP() << "no OpenGL ES 1.1 context: " << m_gl->failure();
        // The switch is global and one test turns the cache off, so it is set again here before
        // the cache is emptied.
        GL::setCacheEnabled(true);
        QelcDevice::initialize();
    }
    void TearDown() override {
        // Tests change these states with raw calls too, so they are put back with raw calls; a
        // cached setter might skip them. The initialize after them makes the cache forget what no
        // longer matches GL.
        glActiveTexture(GL_TEXTURE0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glMatrixMode(GL_MODELVIEW);
        QelcDevice::initialize();
    }
    vesk_test::TestGlContext* m_gl = nullptr;
};

// Follows the table through both outcomes. After viaCache(0) and raw(1) the cache remembers 0
// while GL holds 1, so a skipped repeat leaves 1 to be read.
TEST_F(GlStateCache, SkipsARepeatAndSendsAChange) {
    for (const CachedCall& c : cachedCalls()) {
        QelcDevice::initialize();
        c.viaCache(0);
        ASSERT_EQ(c.read(), 0) << c.name << ": the first request reaches GL";
        c.raw(1);
        c.viaCache(0);
        EXPECT_EQ(c.read(), 1) << c.name << ": a repeat is skipped";
        // The cache still remembers 0 here, so it needs a different request first; without it the
        // next request for 0 would be skipped as well.
        c.viaCache(1);
        c.viaCache(0);
        EXPECT_EQ(c.read(), 0) << c.name << ": a change is sent";
    }
}

// The cache forgets everything on initialize and on resume: every first
// request reaches GL again, whatever GL was left holding.
TEST_F(GlStateCache, InitializeAndResumeForgetWhatWasSent) {
    const std::function<void()> resets[2] = {[] { QelcDevice::initialize(); },
                                             [] { QelcDevice::onResume(); }};
    for (const auto& reset : resets) {
        for (const CachedCall& c : cachedCalls()) {
            // Starts from an empty cache so that the request for 1 is both sent and remembered.
            // After raw(0), a reset that kept the entry would skip the last request and leave 0 in
            // GL.
            QelcDevice::initialize();
            c.viaCache(1);
            c.raw(0);
            reset();
            c.viaCache(1);
            EXPECT_EQ(c.read(), 1) << c.name;
        }
    }
}

TEST_F(GlStateCache, ClientArraysStartUnknownSoEnableAndDisableBothReachGl) {
    for (int i = 0; i < 4; ++i) {
        for (bool on : {false, true}) {
            QelcDevice::onResume();
            // GL is first put in the opposite state. A cache that assumed the arrays start
            // disabled would pass for enabling and fail for disabling.
            if (on)
                glDisableClientState(clientCap(i));
            else
                glEnableClientState(clientCap(i));
            GL::setClientState(clientCap(i), on);
            EXPECT_EQ(glIsEnabled(clientCap(i)) == GL_TRUE, on) << "array " << i << " on " << on;
        }
    }
}

TEST_F(GlStateCache, InitialColourAndLineWidthSendNothing) {
    glColor4ub(255, 0, 0, 255);
    GL::setColor(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(floatState(GL_CURRENT_COLOR), 1.0f);

    glLineWidth(3.0f);
    GL::setLineWidth(0.5f);
    EXPECT_FLOAT_EQ(floatState(GL_LINE_WIDTH), 3.0f);
    GL::setLineWidth(2.0f);
    EXPECT_FLOAT_EQ(floatState(GL_LINE_WIDTH), 2.0f);
    glLineWidth(3.0f);
    GL::setLineWidth(2.0f);
    EXPECT_FLOAT_EQ(floatState(GL_LINE_WIDTH), 3.0f);
}

TEST_F(GlStateCache, ColourComponentsOutsideZeroToOneAreClamped) {
    GL::setColor4f(2.0f, -1.0f, 0.5f, 1.5f);
    GLfloat c[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    // The component is converted to a byte by truncation, 0.5 to 127. The tolerance of 0.001 is
    // tight enough to reject both 128 / 255 and an unconverted 0.5.
    EXPECT_NEAR(c[2], 127.0f / 255.0f, 1e-3f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
}

TEST_F(GlStateCache, CurrentMatrixFollowsTheCachedMode) {
    qelc::MATRIX m;
    m.m[0] = 42.0f;
    // Right after initialize no matrix mode is known, so there is no current matrix to fetch: the
    // result is null and the caller's matrix keeps its 42.
    EXPECT_EQ(GL::getCurrentMatrix(m), nullptr);
    EXPECT_EQ(m.m[0], 42.0f);
    GL::setMatrixMode(GL_PROJECTION);
    GL::loadIdentity();
    GL::multScale(qelc::VEC3{2.0f, 3.0f, 4.0f});
    ASSERT_EQ(GL::getCurrentMatrix(m), &m);
    EXPECT_FLOAT_EQ(m.m[0], 2.0f);
    EXPECT_FLOAT_EQ(m.m[5], 3.0f);
    // The projection is shared with later tests and must be identity again before the mode changes
    // back.
    GL::loadIdentity();
    GL::setMatrixMode(GL_MODELVIEW);
}

// These switches are not cached: after a raw glDisable, a repeated enable has to turn the state on
// again.
TEST_F(GlStateCache, ServerStatesAlwaysReachGl) {
    for (GLenum cap : {GL_BLEND, GL_ALPHA_TEST, GL_TEXTURE_2D}) {
        GL::enableServerState(cap);
        glDisable(cap);
        GL::enableServerState(cap);
        EXPECT_TRUE(glIsEnabled(cap)) << cap;
        GL::disableServerState(cap);
        EXPECT_FALSE(glIsEnabled(cap)) << cap;
    }
}

TEST_F(GlStateCache, DeletingATextureForgetsItsBinding) {
    GLuint name = 0;
    glGenTextures(1, &name);
    GL::bindTexture2D(name);
    // deleteTexture sets the variable it is given to 0, so a copy is passed.
    GLuint doomed = name;
    GL::deleteTexture(doomed);
    EXPECT_EQ(doomed, 0u);
    GLuint again = 0;
    glGenTextures(1, &again);  // Mesa hands the freed name out again
    // Clears the binding behind the cache. If the cache still held the deleted name and GL reused
    // it, the next bind would be skipped and 0 would stay bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    GL::bindTexture2D(again);
    EXPECT_EQ(intState(GL_TEXTURE_BINDING_2D), static_cast<GLint>(again));
    GL::deleteTexture(again);
}

// Two buffers give the same pointer (offset 0): the second must still reach GL.
TEST_F(GlStateCache, APointerIntoAnotherBufferReachesGl) {
    static const GLshort data[8] = {};
    qelc::QelcGLVBO a;
    qelc::QelcGLVBO b;
    a.setBufferData(data, sizeof data);
    b.setBufferData(data, sizeof data);
    a.bind();
    // glVertexPointer also records the buffer bound at the time of the call, so the pointer, size,
    // type and stride alone do not tell whether a repeat can be skipped.
    GL::vertexPointer(2, GL_SHORT, 0, nullptr);
    EXPECT_EQ(intState(GL_VERTEX_ARRAY_BUFFER_BINDING), static_cast<GLint>(a.getName()));
    b.bind();
    GL::vertexPointer(2, GL_SHORT, 0, nullptr);
    EXPECT_EQ(intState(GL_VERTEX_ARRAY_BUFFER_BINDING), static_cast<GLint>(b.getName()));
    b.unbind();
}

// Ten rounds of three requests reach GL three times in all. With the cache off, ten equal colours
// count as ten calls, which shows that the counter follows the driver calls and not the requests.
TEST_F(GlStateCache, CountsOnlyTheCallsThatReachGl) {
    GL::resetDriverCallCount();
    for (int i = 0; i < 10; ++i) {
        GL::setColor(1, 2, 3, 4);
        GL::enableClientState(GL_VERTEX_ARRAY);
        GL::bindVertex(true);
    }
    EXPECT_EQ(GL::getDriverCallCount(), 3u);
    GL::setCacheEnabled(false);
    GL::resetDriverCallCount();
    for (int i = 0; i < 10; ++i) GL::setColor(1, 2, 3, 4);
    EXPECT_EQ(GL::getDriverCallCount(), 10u);
    // Leaves the global switch as the other tests expect it.
    GL::setCacheEnabled(true);
}

TEST_F(GlStateCache, EveryResumeGivesANewContextId) {
    // The id must grow with every resume, so that a resource can tell that its GL name belongs to
    // an earlier context.
    int last = GL::getContextId();
    for (int i = 0; i < 5; ++i) {
        QelcDevice::onResume();
        EXPECT_GT(GL::getContextId(), last);
        last = GL::getContextId();
    }
}

// After a context change the buffer gets a new name and its data again; the
// name of the lost context is left alone.
TEST_F(GlStateCache, AVertexBufferIsMadeAgainAfterAContextChange) {
    static const GLfloat data[6] = {1, 2, 3, 4, 5, 6};
    qelc::QelcGLVBO vbo;
    vbo.setBufferData(data, sizeof data);
    const GLuint old = vbo.getName();
    ASSERT_NE(old, 0u);
    QelcDevice::onResume();
    // Binding is the moment the buffer notices the change: it takes a new name and uploads the 24
    // bytes again.
    vbo.bind();
    EXPECT_NE(vbo.getName(), old);
    // The real context was never lost, so the old name still exists here, and finding it alive
    // proves that it was not deleted. In a real loss the number could belong to another object in
    // the new context.
    EXPECT_TRUE(glIsBuffer(old));
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, static_cast<GLint>(sizeof data));
    vbo.unbind();
    const GLuint current = vbo.getName();
    // A second resume makes the current name stale as well, so finalize has to leave it alone too.
    QelcDevice::onResume();
    vbo.finalize();
    EXPECT_TRUE(glIsBuffer(current)) << "finalize after a context change deletes nothing";
    // Both names were left behind on purpose and are deleted by hand, since the context lives on.
    glDeleteBuffers(1, &old);
    glDeleteBuffers(1, &current);
}

TEST(Viewport, AWantedSizeOfZeroGivesAnEmptyRectangle) {
    QelcDevice::setScreenSize(1080, 1920);
    for (int flags : {0x10 | 0xF, 0x10, 0}) {
        // One side at zero or below is enough to empty both directions, under each of the three
        // flag sets.
        for (const auto& wh : {std::pair<int, int>{0, 480}, {320, 0}, {-1, 10}}) {
            const RECT_ r = QelcDevice::calcViewport(wh.first, wh.second, flags);
            EXPECT_EQ(r.right - r.left, 0) << flags;
            EXPECT_EQ(r.bottom - r.top, 0) << flags;
        }
    }
    // With flag 0x20 the wanted size is not used: 0 x 0 still gives the whole 1080 x 1920 screen.
    const RECT_ full = QelcDevice::calcViewport(0, 0, 0x20);
    EXPECT_EQ(full.right, 1080);
    EXPECT_EQ(full.bottom, 1920);
}

}  // namespace
