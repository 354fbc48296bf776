#pragma once
// The glyph source of the Java host: one call of the host's static
// JNIActivity.getFontDrawData(String, int) per character. The returned int
// array is kept (global reference, pinned elements) until the next getGlyph
// or clean.
//
// Threads: rendering thread only; the environment is that thread's, from the
// getter given at construction (null when the thread is not attached: then
// there are no glyphs).
#include <jni.h>

#include "qelc/QelcGlyph.h"

namespace qelc {

class QelcGlyphAndroid : public QelcGlyph {
  public:
    using EnvGetter = JNIEnv* (*)();

    explicit QelcGlyphAndroid(EnvGetter env);
    ~QelcGlyphAndroid() override;
    QelcGlyphAndroid(const QelcGlyphAndroid&) = delete;
    QelcGlyphAndroid& operator=(const QelcGlyphAndroid&) = delete;

    bool initialize(int size) override;
    void finalize() override;
    const QelcGlyphData* getGlyph(int code) override;
    void clean() override;

    // The UTF-8 bytes asked for a character code (bytes packed little-endian):
    // the code's own bytes when they are exactly one valid UTF-8 character,
    // else U+FFFD. Returns the byte count (out holds at least 5 bytes).
    static int requestText(int code, char* out);

  private:
    EnvGetter m_env = nullptr;
    jintArray m_array = nullptr;  // global reference
    jint* m_elements = nullptr;
    QelcGlyphData m_record;
    int m_size = 32;
};

}  // namespace qelc
