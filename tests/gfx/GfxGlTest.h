#pragma once
// The fixture of the facade's GL tests: the shared 64 x 64 context cleared to
// black, a fresh device layer and a facade with a y-down orthographic
// projection of 64 x 64 units, blending off and the colour opaque white.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "engine/framework/QelGraphics3D.h"
#include "qelc/QelcDevice.h"
#include "tests/support/TestGlContext.h"

class GfxGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_gl = vesk_test::TestGlContext::shared();
        if (!m_gl->valid()) GTEST_SKIP() << "no OpenGL ES 1.1 context: " << m_gl->failure();
        qelc::QelcDevice::initialize();
        qelc::QelcDevice::setScreenSize(64, 64);
        glDisable(GL_DITHER);
        glDisable(GL_TEXTURE_2D);
        clear();
        m_g.SetMatrixMode(1);
        m_g.LoadIdentiry();
        m_g.Ortho(0, 64, 64, 0, -1, 1);
        m_g.SetMatrixMode(0);
        m_g.LoadIdentiry();
        m_g.SetBlendMode(0);
        m_g.m_color = 0xFFFFFFFFu;
    }
    void TearDown() override {
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        qelc::QelcDevice::initialize();
    }
    static void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The pixel at logical (x, y) of the y-down projection is want (0xRRGGBBAA).
    bool at(int x, int y, uint32_t want, int tolerance = 3) const {
        uint32_t got = 0;
        const bool ok = m_gl->pixelNear(x, 63 - y, want, tolerance, &got);
        if (!ok) ADD_FAILURE() << "(" << x << ", " << y << "): got " << std::hex << got << " want " << want;
        return ok;
    }

    vesk_test::TestGlContext* m_gl = nullptr;
    QelGraphics3D m_g;
};
