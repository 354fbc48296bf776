/*
 * Gets one character's bitmap from a static Java method over JNI and hands it out as a glyph
 * record. getGlyph drops the previous result, turns the code into UTF-8 text with requestText,
 * calls Java and has qelc_glyphFromHostArray fill m_record from the pinned array. The returned
 * pointer leads to m_record itself, which clean resets, so a caller must be done with it before
 * the next getGlyph, clean or finalize.
 */
#include "qelc/QelcGlyphAndroid.h"

#include "engine/host/JavaString.h"
#include "qelc/QelcLibUtil.h"
#include "qelc/QelcString.h"

namespace qelc {
namespace {

const char kHostClass[] = "jp/co/kelmo/velloway/JNIActivity";
const char kMethod[] = "getFontDrawData";
const char kSignature[] = "(Ljava/lang/String;I)[I";

}  // namespace

QelcGlyphAndroid::QelcGlyphAndroid(EnvGetter env) : m_env(env) {}

QelcGlyphAndroid::~QelcGlyphAndroid() {
    clean();
}

bool QelcGlyphAndroid::initialize(int size) {
    m_size = size;
    return true;
}

void QelcGlyphAndroid::finalize() {
    clean();
}

void QelcGlyphAndroid::clean() {
    if (m_array == nullptr) return;
    JNIEnv* env = m_env != nullptr ? m_env() : nullptr;
    if (env != nullptr) {
        // The elements go back while m_array still refers to their array; after DeleteGlobalRef
        // that reference may no longer be used.
        if (m_elements != nullptr) env->ReleaseIntArrayElements(m_array, m_elements, 0);
        env->DeleteGlobalRef(m_array);
    }
    m_elements = nullptr;
    m_array = nullptr;
    m_record = QelcGlyphData();
}

int QelcGlyphAndroid::requestText(int code, char* out) {
    const uint32_t c = static_cast<uint32_t>(code);
    int n = 0;
    // Takes bytes from the low end up to the first zero: code 0x8282E3 gives E3 82 82, so n is 3.
    while (n < 4 && ((c >> (8 * n)) & 0xFF) != 0) {
        out[n] = static_cast<char>((c >> (8 * n)) & 0xFF);
        ++n;
    }
    out[n] = 0;
    // A Shift_JIS code (bytes reversed in memory) or stray bytes are no
    // UTF-8 character; Java would get garbage or CheckJNI would abort.
    if (n == 0 || qelc_getCharByteUTF8(out) != n || !qelc_isUTF8(out)) {
        static const char kReplacement[] = "\xEF\xBF\xBD";
        // The fourth byte copied is the literal's terminator.
        for (int i = 0; i < 4; ++i) out[i] = kReplacement[i];
        return 3;
    }
    return n;
}

const QelcGlyphData* QelcGlyphAndroid::getGlyph(int code) {
    clean();
    JNIEnv* env = m_env != nullptr ? m_env() : nullptr;
    if (env == nullptr) return nullptr;

    char text[5] = {};
    const int n = requestText(code, text);
    jclass cls = env->FindClass(kHostClass);
    // A pending Java exception has to be cleared before further JNI lookups or calls may be made.
    if (vesk::clearJavaException(env) || cls == nullptr) return nullptr;
    jmethodID method = env->GetStaticMethodID(cls, kMethod, kSignature);
    if (vesk::clearJavaException(env) || method == nullptr) {
        vesk::deleteLocalRef(env, cls);
        return nullptr;
    }
    jstring s = vesk::newJavaString(env, text, static_cast<size_t>(n));
    if (s == nullptr) {
        vesk::deleteLocalRef(env, cls);
        return nullptr;
    }
    jobject result = env->CallStaticObjectMethod(cls, method, s, static_cast<jint>(m_size));
    const bool failed = vesk::clearJavaException(env);
    vesk::deleteLocalRef(env, s);
    vesk::deleteLocalRef(env, cls);
    if (failed || result == nullptr) {
        vesk::deleteLocalRef(env, result);
        return nullptr;
    }

    jintArray local = static_cast<jintArray>(result);
    const jsize length = env->GetArrayLength(local);
    // The local reference ends with this native call, so a global one keeps the array alive
    // between calls.
    m_array = static_cast<jintArray>(env->NewGlobalRef(local));
    vesk::deleteLocalRef(env, local);
    if (m_array == nullptr) return nullptr;
    m_elements = env->GetIntArrayElements(m_array, nullptr);
    if (m_elements == nullptr) {
        vesk::clearJavaException(env);
        // m_elements is null here, so clean skips the release and just deletes the global
        // reference.
        clean();
        return nullptr;
    }
    if (!qelc_glyphFromHostArray(reinterpret_cast<const int32_t*>(m_elements), length, m_record)) {
        qelc_logPrint("glyph of code %#x: refused, the host array of %d ints does not hold its bitmap",
                      static_cast<unsigned>(code), static_cast<int>(length));
        clean();
        return nullptr;
    }
    return &m_record;
}

}  // namespace qelc
