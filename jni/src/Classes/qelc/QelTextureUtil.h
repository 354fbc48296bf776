#pragma once
// The texture coder's process-wide state: its working set, made at start-up and
// released at the end, and the handler told when a PNG's last image-data chunk
// or end chunk fails its CRC (the application then falls back to its
// normal-resolution image sets).
//
// Threads: the shell calls initGLTCoder and termGLTCoder on the rendering
// thread; the handler is installed once at start and called on the thread that
// decodes.
namespace qelc {

class QelTextureUtil {
  public:
    using EndCrcFailureHandler = void (*)(void* user);

    // The memory manager argument is not used.
    static bool initGLTCoder(void* memoryManager);
    static void termGLTCoder();
    static bool isGLTCoderReady();

    // Null removes the handler.
    static void setEndCrcFailureHandler(EndCrcFailureHandler handler, void* user);
    static void notifyEndCrcFailure();
};

}  // namespace qelc
