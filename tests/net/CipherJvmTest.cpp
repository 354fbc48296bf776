// The query cipher and base64 against the JDK's own implementations, the ones the game server uses.
#include <jni.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/host/VeskDeployment.h"
#include "net/aesManager.h"
#include "net/base64.h"
#include "tests/net/HexBytes.h"
#include "tests/support/TestJvm.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Tells whether a Java call threw, and prints and clears the exception, since most JNI calls are
// not allowed while one is pending. Asking twice about the same failure gives true, then false.
bool pending(JNIEnv* e) {
    if (!e->ExceptionCheck()) return false;
    e->ExceptionDescribe();
    e->ExceptionClear();
    return true;
}

jbyteArray javaBytes(JNIEnv* e, const Bytes& b) {
    jbyteArray a = e->NewByteArray(static_cast<jsize>(b.size()));
    // An empty vector skips the copy and still yields a valid Java array of length 0.
    if (a != nullptr && !b.empty())
        e->SetByteArrayRegion(a, 0, static_cast<jsize>(b.size()), reinterpret_cast<const jbyte*>(b.data()));
    return a;
}

// Copies the array out, so the result outlives the local frame; null gives an empty vector.
Bytes nativeBytes(JNIEnv* e, jbyteArray a) {
    Bytes b(a != nullptr ? static_cast<size_t>(e->GetArrayLength(a)) : 0);
    if (!b.empty())
        e->GetByteArrayRegion(a, 0, static_cast<jsize>(b.size()), reinterpret_cast<jbyte*>(b.data()));
    return b;
}

Bytes bytesOfText(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Runs each check inside a JNI local frame. The helpers redo the work with the JDK's classes and
// return native copies, so the tests themselves handle no Java references.
class CipherJvm : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(vesk::test::javaVM(), nullptr);
        m_env = vesk::test::jniEnv();
        ASSERT_NE(m_env, nullptr);
        // Local references made by a test body go with this frame in TearDown instead of piling up
        // on the attached thread.
        ASSERT_EQ(m_env->PushLocalFrame(64), 0);
        ASSERT_EQ(aesManager::initialize(), 0);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, before there was an environment.
        if (m_env != nullptr) m_env->PopLocalFrame(nullptr);
    }

    // javax.crypto AES/CBC/NoPadding under the deployment key and IV; mode 1 encrypts, 2 decrypts.
    Bytes javaCbc(int mode, const Bytes& data) {
        // An empty result stands for an exception in Java, which pending has printed; tests with
        // non-empty data therefore fail on it by comparison.
        JNIEnv* e = m_env;
        // Frees the classes, strings and arrays made below in one go; the result is copied to
        // native memory before the frame is popped.
        e->PushLocalFrame(32);
        jclass cipherClass = e->FindClass("javax/crypto/Cipher");
        jclass keyClass = e->FindClass("javax/crypto/spec/SecretKeySpec");
        jclass ivClass = e->FindClass("javax/crypto/spec/IvParameterSpec");
        Bytes out;
        if (!pending(e) && cipherClass != nullptr && keyClass != nullptr && ivClass != nullptr) {
            jobject cipher = e->CallStaticObjectMethod(
                cipherClass,
                e->GetStaticMethodID(cipherClass, "getInstance", "(Ljava/lang/String;)Ljavax/crypto/Cipher;"),
                e->NewStringUTF("AES/CBC/NoPadding"));
            jobject key =
                e->NewObject(keyClass, e->GetMethodID(keyClass, "<init>", "([BLjava/lang/String;)V"),
                             javaBytes(e, bytesOfText(vesk::deployment::aesKey())), e->NewStringUTF("AES"));
            jobject iv = e->NewObject(ivClass, e->GetMethodID(ivClass, "<init>", "([B)V"),
                                      javaBytes(e, bytesOfText(vesk::deployment::aesIv())));
            // A failed lookup or constructor must be cleared before init, which would otherwise be
            // called with an exception pending.
            if (!pending(e)) {
                e->CallVoidMethod(
                    cipher,
                    e->GetMethodID(cipherClass, "init",
                                   "(ILjava/security/Key;Ljava/security/spec/AlgorithmParameterSpec;)V"),
                    mode, key, iv);
            }
            if (!pending(e)) {
                // NoPadding makes doFinal throw unless the data is a whole number of 16-byte
                // blocks, so callers fill up with zeroFilled before they encrypt.
                jobject result = e->CallObjectMethod(cipher, e->GetMethodID(cipherClass, "doFinal", "([B)[B"),
                                                     javaBytes(e, data));
                if (!pending(e)) out = nativeBytes(e, static_cast<jbyteArray>(result));
            }
        }
        // Clears what a failed step may have left, so that it cannot disturb the next JNI call.
        pending(e);
        e->PopLocalFrame(nullptr);
        return out;
    }

    std::string javaBase64Encode(const Bytes& data) {
        JNIEnv* e = m_env;
        e->PushLocalFrame(16);
        // "<" is no base64 digit, so this text cannot be mistaken for a result.
        std::string text = "<java failed>";
        jclass b64 = e->FindClass("java/util/Base64");
        jclass encClass = e->FindClass("java/util/Base64$Encoder");
        if (!pending(e)) {
            jobject enc = e->CallStaticObjectMethod(
                b64, e->GetStaticMethodID(b64, "getEncoder", "()Ljava/util/Base64$Encoder;"));
            jstring s = static_cast<jstring>(
                e->CallObjectMethod(enc, e->GetMethodID(encClass, "encodeToString", "([B)Ljava/lang/String;"),
                                    javaBytes(e, data)));
            if (!pending(e) && s != nullptr) {
                const char* chars = e->GetStringUTFChars(s, nullptr);
                // Copied before the release, after which the characters are no longer valid.
                text = chars;
                e->ReleaseStringUTFChars(s, chars);
            }
        }
        pending(e);
        e->PopLocalFrame(nullptr);
        return text;
    }

    // The basic decoder of the JDK throws on characters outside the alphabet, line breaks
    // included. Such text comes back as an empty vector, which the comparison catches for
    // non-empty data.
    Bytes javaBase64Decode(const std::string& text) {
        JNIEnv* e = m_env;
        e->PushLocalFrame(16);
        Bytes out;
        jclass b64 = e->FindClass("java/util/Base64");
        jclass decClass = e->FindClass("java/util/Base64$Decoder");
        if (!pending(e)) {
            jobject dec = e->CallStaticObjectMethod(
                b64, e->GetStaticMethodID(b64, "getDecoder", "()Ljava/util/Base64$Decoder;"));
            jobject result =
                e->CallObjectMethod(dec, e->GetMethodID(decClass, "decode", "(Ljava/lang/String;)[B"),
                                    e->NewStringUTF(text.c_str()));
            if (!pending(e)) out = nativeBytes(e, static_cast<jbyteArray>(result));
        }
        pending(e);
        e->PopLocalFrame(nullptr);
        return out;
    }

    JNIEnv* m_env = nullptr;
};

std::string randomQuery(std::mt19937& rng, size_t n) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789=&%._-ABCXYZ";
    std::string s(n, ' ');
    // The -1 leaves out the terminator of kChars; a zero byte would end the text early, as the
    // cipher takes it as a C string.
    for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
    return s;
}

Bytes zeroFilled(const std::string& text) {
    Bytes b = bytesOfText(text);
    // Rounds up to whole blocks: 17 bytes become 32, 16 stay 16, and empty stays empty, with no
    // extra block.
    b.resize((b.size() + 15) / 16 * 16, 0);
    return b;
}

TEST_F(CipherJvm, JavaDecryptsOurQueriesToTheZeroFilledText) {
    std::mt19937 rng(21);
    // Lengths on both sides of the block boundary, plus longer ones that chain many blocks.
    for (size_t n : {1, 15, 16, 17, 20, 32, 48, 150, 151, 333}) {
        const std::string text = randomQuery(rng, n);
        std::string hex;
        aesManager::encryptCBC(text.c_str(), hex);
        // The expected value keeps its zero fill because Java, told NoPadding, returns whole
        // blocks.
        EXPECT_EQ(javaCbc(2, nettest::bytesOf(hex)), zeroFilled(text)) << n;
    }
}

TEST_F(CipherJvm, WeDecryptWhatJavaEncrypts) {
    std::mt19937 rng(22);
    for (size_t n : {1, 15, 16, 17, 64, 150, 500}) {
        const std::string text = randomQuery(rng, n);
        const Bytes cipher = javaCbc(1, zeroFilled(text));
        // Tells a Java failure, which gives an empty vector, from a wrong decryption below.
        ASSERT_EQ(cipher.size(), zeroFilled(text).size());
        std::string plain;
        aesManager::decryptCBC(nettest::hexOf(cipher).c_str(), plain);
        // Here the zero fill is gone: our decryption ends the text at it, while Java's does not.
        EXPECT_EQ(plain, text) << n;
    }
}

TEST_F(CipherJvm, TaggedRequestUrlDecryptsAsTheServerReadsIt) {
    std::string url = "http://127.0.0.1:18080/start.php?os=android&lang=en";
    // Rewrites the URL in place: everything through the first "?" stays readable, and the query
    // with the tag after it becomes hex.
    vesk_aesCodingUrl(url);
    const size_t mark = url.find('?');
    ASSERT_NE(mark, std::string::npos);
    EXPECT_EQ(url.substr(0, mark + 1), "http://127.0.0.1:18080/start.php?");
    EXPECT_EQ(javaCbc(2, nettest::bytesOf(url.substr(mark + 1))),
              zeroFilled("os=android&lang=en" + vesk::deployment::queryTag()));
}

TEST_F(CipherJvm, Base64AgreesWithJavaBothWays) {
    std::mt19937 rng(23);
    base64 codec;
    // 0 to 10 one by one cover each remainder of 3 and so each kind of padding; from 10 the step
    // is 37, giving 47, 84 and on to 269.
    for (int n = 0; n <= 300; n += (n < 10 ? 1 : 37)) {
        Bytes data(static_cast<size_t>(n));
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        // Kept as a string of its own because the same codec decodes below and replaces its
        // result.
        const std::string ours = codec.Encode(data.data(), n);
        EXPECT_EQ(ours, javaBase64Encode(data)) << n;
        EXPECT_EQ(javaBase64Decode(ours), data) << n;
        // The Java text is a temporary that is gone after this statement; the decoded bytes belong
        // to the codec and stay readable until its next call.
        const uint8_t* back = reinterpret_cast<const uint8_t*>(codec.Decode(javaBase64Encode(data).c_str()));
        EXPECT_EQ(Bytes(back, back + codec.GetLength()), data) << n;
    }
}

}  // namespace
