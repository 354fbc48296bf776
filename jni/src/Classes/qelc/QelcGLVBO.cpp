/*
 * Creates, fills and deletes one GL array buffer. All creation and upload happens in bind, which
 * setBufferData calls after marking the data dirty.
 */
#include "qelc/QelcGLVBO.h"

#include "qelc/QelcDevice.h"

namespace qelc {

QelcGLVBO::~QelcGLVBO() {
    finalize();
}

void QelcGLVBO::setBufferData(const void* data, int size) {
    m_data = data;
    m_size = size;
    m_dirty = true;
    bind();
    unbind();
}

void QelcGLVBO::bind() {
    const int current = QelcDevice::GL::getContextId();
    // Must precede the zero test, which then makes a new buffer.
    if (m_contextId != current) m_name = 0;
    if (m_name == 0) {
        glGenBuffers(1, &m_name);
        m_contextId = current;
        m_dirty = true;
    }
    QelcDevice::GL::bindArrayBuffer(m_name);
    if (m_data != nullptr && m_name != 0 && m_dirty) {
        glBufferData(GL_ARRAY_BUFFER, m_size, m_data, GL_STATIC_DRAW);
        m_dirty = false;
    }
}

void QelcGLVBO::unbind() {
    QelcDevice::GL::bindArrayBuffer(0);
}

void QelcGLVBO::finalize() {
    // In another context the same number could belong to a different buffer.
    if (m_name != 0 && m_contextId == QelcDevice::GL::getContextId()) glDeleteBuffers(1, &m_name);
    m_name = 0;
}

}  // namespace qelc
