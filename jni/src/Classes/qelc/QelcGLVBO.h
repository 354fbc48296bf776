#pragma once
// One GL array buffer made from vertex data the caller keeps. After a context
// change the next bind makes a new buffer and uploads the data again; a name of
// a lost context is forgotten, never deleted.
//
// Threads: rendering thread only.
#include <GLES/gl.h>

namespace qelc {

class QelcGLVBO {
  public:
    QelcGLVBO() = default;
    ~QelcGLVBO();
    QelcGLVBO(const QelcGLVBO&) = delete;
    QelcGLVBO& operator=(const QelcGLVBO&) = delete;

    // data must stay alive as long as the buffer is used. Uploads at once and
    // leaves no array buffer bound.
    void setBufferData(const void* data, int size);
    void bind();
    void unbind();
    void finalize();

    GLuint getName() const { return m_name; }

  private:
    GLuint m_name = 0;
    int m_contextId = 0;
    bool m_dirty = false;
    const void* m_data = nullptr;
    int m_size = 0;
};

}  // namespace qelc
