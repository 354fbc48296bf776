/*
 * Keeps a decoded image in memory and makes a GL texture from it on demand. The creating methods
 * first drop the old name and buffer; bind then generates a name, sets its parameters and uploads.
 * Later binds reuse that name, and upload again only after markForUpload or a change of context
 * id.
 */
#include "qelc/QelcTexture.h"

#include "qelc/QelcDevice.h"

namespace qelc {

QelcTexture::~QelcTexture() {
    destroy();
}

void QelcTexture::drop() {
    // A name made in another context is left alone, because the same number may belong to a
    // different texture in the current one.
    if (m_name != 0 && m_contextId == QelcDevice::GL::getContextId()) QelcDevice::GL::deleteTexture(m_name);
    m_name = 0;
    m_contextId = 0;
    m_uploadPending = false;
}

bool QelcTexture::createEmpty(int width, int height, int format) {
    drop();
    m_buffer.destroyBuffer();
    return m_buffer.createEmpty(width, height, format);
}

bool QelcTexture::createFromMemory(const void* bytes, int size) {
    drop();
    m_buffer.destroyBuffer();
    if (!m_buffer.createFromMemory(bytes, size)) return false;
    // The result of bind is not passed on: true means that the image decoded, and a later bind
    // tries again if no name could be generated.
    bind();
    return true;
}

bool QelcTexture::adoptBuffer(QelcGLTBuffer& decoded) {
    drop();
    m_buffer.destroyBuffer();
    if (decoded.getBuffer() == nullptr) return false;
    m_buffer.swap(decoded);
    bind();
    return true;
}

void QelcTexture::destroy() {
    drop();
    m_buffer.destroyBuffer();
}

void QelcTexture::upload() {
    const QelcGLTBuffer& b = m_buffer;
    int glFormat = 0;
    int glType = 0;
    qelc_glt_texformatToGlparam(b.getFormat(), &glFormat, &glType, nullptr, nullptr, nullptr);
    // Rows of 1, 2, 3 or 6 bytes are not 4-aligned; our rows are packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Paletted data goes through the compressed call, which needs the byte count; the plain call
    // derives it from dimensions, format and type.
    if (b.getPaletteBytes() > 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_name);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLenum>(glFormat), b.getTextureWidth(),
                               b.getTextureHeight(), 0, b.getDataSize(), b.getBuffer());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, glFormat, b.getTextureWidth(), b.getTextureHeight(), 0,
                     static_cast<GLenum>(glFormat), static_cast<GLenum>(glType), b.getBuffer());
    }
}

bool QelcTexture::bind() {
    const int current = QelcDevice::GL::getContextId();
    // If name 7 was made under context 1 and the id is now 2, the name becomes 0 here, so the code
    // below generates and fills a new one.
    if (m_contextId != current) {
        m_name = 0;
        m_contextId = current;
        m_uploadPending = true;
    }
    if (m_buffer.getBuffer() == nullptr) return false;
    if (m_name != 0) {
        QelcDevice::GL::bindTexture2D(m_name);
    } else {
        glGenTextures(1, &m_name);
        if (m_name == 0) return false;
        m_contextId = current;
        m_uploadPending = true;
        QelcDevice::GL::bindTexture2D(m_name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Only level 0 is uploaded, so GL's default minifying filter, which expects mipmaps, would
        // leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    if (m_uploadPending) {
        m_uploadPending = false;
        upload();
    }
    return true;
}

}  // namespace qelc
