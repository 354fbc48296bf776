/*
 * Fills an owned GL texture from encoded bytes, a decoded picture or a bare size, and caches the
 * sizes its buffer reports. The paths that take encoded bytes meet in decode, which copies the
 * sizes even after a failure. Release empties the texture but keeps the QelcTexture object for the
 * next load. The size getters read the cached fields, so a path that changes the buffer has to end
 * in recordSizes.
 */
#include "engine/framework/QelTexture.h"

#include <EGL/egl.h>
#include <GLES/glext.h>

#include "engine/framework/QelFileManager.h"
#include "engine/framework/QelRomRead.h"
#include "qelc/QelcLibUtil.h"

namespace {

void deleteFramebuffer(GLuint& name) {
    if (name == 0) return;
    // An extension function has to be looked up at run time; the static keeps the answer, so the
    // lookup happens once. Where it is null the GL call is skipped.
    static const auto deleteFramebuffers =
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSOESPROC>(eglGetProcAddress("glDeleteFramebuffersOES"));
    if (deleteFramebuffers != nullptr) deleteFramebuffers(1, &name);
    name = 0;
}

}  // namespace

QelTexture::QelTexture() : m_texture(new qelc::QelcTexture()) {}

QelTexture::~QelTexture() {
    deleteFramebuffer(m_framebuffer);
    delete m_texture;
}

void QelTexture::Init() {
    m_framebuffer = 0;
    if (m_texture == nullptr) m_texture = new qelc::QelcTexture();
    m_imageWidth = 0;
    m_imageHeight = 0;
    m_textureWidth = 0;
    m_textureHeight = 0;
    m_uvScale = 1.0f;
}

void QelTexture::Release() {
    deleteFramebuffer(m_framebuffer);
    m_texture->destroy();
    m_imageWidth = 0;
    m_imageHeight = 0;
    m_textureWidth = 0;
    m_textureHeight = 0;
    m_uvScale = 1.0f;
}

bool QelTexture::IsEnable() const {
    return m_texture != nullptr && m_texture->getBuffer().getBuffer() != nullptr;
}

void QelTexture::Bind() {
    m_texture->bind();
}

void QelTexture::SetMinMagFilter(int minFilter, int magFilter) {
    // glTexParameteri acts on whichever texture is bound, so going on after a failed bind could
    // change another texture's filters.
    if (!m_texture->bind()) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

void QelTexture::recordSizes() {
    const qelc::QelcGLTBuffer& b = m_texture->getBuffer();
    m_imageWidth = b.getImageWidth();
    m_imageHeight = b.getImageHeight();
    m_textureWidth = b.getTextureWidth();
    m_textureHeight = b.getTextureHeight();
}

bool QelTexture::decode(const void* bytes, int size) {
    const bool ok = bytes != nullptr && size > 0 && m_texture->createFromMemory(bytes, size);
    recordSizes();
    return ok;
}

bool QelTexture::LoadTextureForFileManager(const char* name, QelFileManager* pack) {
    if (pack == nullptr || name == nullptr) return false;
    bytearray file = pack->LoadFile(name);
    if (file.data == nullptr) return false;
    Release();
    const bool ok = decode(file.data, file.size);
    file.free();
    return ok;
}

bool QelTexture::LoadTextureForBuffer(bytearray& bytes, int) {
    Release();
    return decode(bytes.data, bytes.size);
}

bool QelTexture::LoadTextureFromDecoded(qelc::QelcGLTBuffer& decoded) {
    Release();
    const bool ok = m_texture->adoptBuffer(decoded);
    recordSizes();
    return ok;
}

bool QelTexture::LoadTextureFromPNG(bytearray& bytes) {
    return decode(bytes.data, bytes.size);
}

bool QelTexture::CreateTexture(int width, int height) {
    const bool ok = m_texture->createEmpty(width, height, qelc::QELC_TEXFORMAT_RGBA8888);
    recordSizes();
    return ok;
}

int QelTexture::LoadListData(QelTexture* array, int base, const bytearray& bank, int first, int count,
                             int capacity) {
    const unsigned char* b = bank.data;
    const int64_t size = b != nullptr ? bank.size : 0;
    int n = 0;
    if (size >= 6) {
        n = GetBuffToWord(b, 4);
        // n entries need n + 1 offsets, the last one ending the final image: 2 entries take 6 + 4
        // * 3 = 18 bytes.
        if (6 + 4 * (int64_t{n} + 1) > size) {
            qelc_logPrint("texture bank: refused, its table of %d entries runs past its end", n);
            n = 0;
        }
    }
    // Uses first as passed, before it is raised to 0: in a bank of ten, first -2 with count 5
    // gives end 3, so entries 0 to 2 load.
    int end = (count >= 0 && int64_t{first} + count < n) ? first + count : n;
    if (array == nullptr || base < 0) return first;
    if (end > capacity - base) end = capacity - base;
    if (first < 0) first = 0;
    if (first >= end) return first;
    for (int i = first; i < end; ++i) {
        QelTexture& t = array[base + i];
        // Emptied before the offsets are checked, so a refused entry cannot leave an older picture
        // in its slot.
        t.Release();
        const uint32_t from = static_cast<uint32_t>(GetBuffToLong(b, 6 + 4 * i));
        const uint32_t to = static_cast<uint32_t>(GetBuffToLong(b, 6 + 4 * (i + 1)));
        if (from > to || to > size) {
            qelc_logPrint("texture bank: entry %d refused, its offsets run past the end", i);
            continue;
        }
        // Equal offsets mark an empty entry: its slot stays released and nothing is logged.
        if (to > from) t.decode(b + from, static_cast<int>(to - from));
    }
    return end;
}

void QelTexture::Flush() {}
