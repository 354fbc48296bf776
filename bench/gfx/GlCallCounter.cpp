/*
 * Puts counting wrappers in front of the GL driver: functions with the driver's own names catch
 * the program's calls, raise a counter and pass the arguments on. The counters run on until they
 * are reset, so a caller clears them before a frame and reads them after it. An entry point
 * without a wrapper here, such as glFinish, goes uncounted. The counters are plain globals without
 * locking, which suits GL calls made from one thread.
 */
#include "bench/gfx/GlCallCounter.h"

#include <GLES/gl.h>
#include <dlfcn.h>

namespace {

unsigned g_calls = 0;
unsigned g_draws = 0;

// The unnamed reference is there so that F is deduced from the pointer being filled. RTLD_NEXT
// starts the search after this object; a lookup from the start could find the wrapper itself and
// recurse without end.
template <class F>
F real(F&, const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace vesk_bench {

unsigned glCalls() {
    return g_calls;
}
unsigned glDrawCalls() {
    return g_draws;
}
void resetGlCalls() {
    g_calls = 0;
    g_draws = 0;
}

}  // namespace vesk_bench

// Params and args arrive with their parentheses and are pasted as they stand. The function name is
// also the lookup string, so the two cannot drift apart, and extern "C" keeps the symbol unmangled
// to match the driver's.
#define VESK_COUNT_GL(ret, name, params, args)          \
    extern "C" ret GL_APIENTRY name params {            \
        static ret(GL_APIENTRY* next) params = nullptr; \
        if (next == nullptr) next = real(next, #name);  \
        ++g_calls;                                      \
        return next args;                               \
    }

VESK_COUNT_GL(void, glLoadMatrixf, (const GLfloat* m), (m))
VESK_COUNT_GL(void, glMatrixMode, (GLenum mode), (mode))
VESK_COUNT_GL(void, glPushMatrix, (), ())
VESK_COUNT_GL(void, glPopMatrix, (), ())
VESK_COUNT_GL(void, glMultMatrixf, (const GLfloat* m), (m))
VESK_COUNT_GL(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
VESK_COUNT_GL(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
VESK_COUNT_GL(void, glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))
VESK_COUNT_GL(void, glEnable, (GLenum cap), (cap))
VESK_COUNT_GL(void, glDisable, (GLenum cap), (cap))
VESK_COUNT_GL(void, glEnableClientState, (GLenum cap), (cap))
VESK_COUNT_GL(void, glDisableClientState, (GLenum cap), (cap))
VESK_COUNT_GL(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* p),
              (size, type, stride, p))
VESK_COUNT_GL(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* p),
              (size, type, stride, p))
VESK_COUNT_GL(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* p),
              (size, type, stride, p))
VESK_COUNT_GL(void, glBindTexture, (GLenum target, GLuint name), (target, name))
VESK_COUNT_GL(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
VESK_COUNT_GL(void, glAlphaFunc, (GLenum f, GLclampf r), (f, r))
VESK_COUNT_GL(void, glGetFloatv, (GLenum p, GLfloat* v), (p, v))
VESK_COUNT_GL(void, glGetIntegerv, (GLenum p, GLint* v), (p, v))
VESK_COUNT_GL(void, glLineWidth, (GLfloat w), (w))
VESK_COUNT_GL(void, glTexImage2D,
              (GLenum t, GLint l, GLint f, GLsizei w, GLsizei h, GLint b, GLenum fo, GLenum ty,
               const void* p),
              (t, l, f, w, h, b, fo, ty, p))

extern "C" void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static void(GL_APIENTRY * next)(GLenum, GLint, GLsizei) = nullptr;
    if (next == nullptr) next = real(next, "glDrawArrays");
    ++g_calls;
    // A draw raises both counters, so the draw count is a subset of the call count.
    ++g_draws;
    next(mode, first, count);
}
