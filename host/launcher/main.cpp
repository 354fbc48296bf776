// vesk-host: drives libvesk.so the way a phone's host application does, on one thread that plays the
// rendering thread: paths, locale, density, activity, onCreate, surface, onInitialize, frames of 16/17/17 ms
// with the touch script's events, then onDestroy.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/launcher/HostGl.h"
#include "host/launcher/HostJvm.h"
#include "host/launcher/HostOptions.h"
#include "host/launcher/HostSummary.h"
#include "host/launcher/PngWriter.h"
#include "host/launcher/TouchScript.h"

#if VESK_HOST_AUDIO
#include "opensles_standin.h"
#endif
#if VESK_HOST_WINDOW
#include <chrono>
#include <thread>

#include "host/launcher/HostWindow.h"
#endif

// The sanitizers' start-up options of this program, read before main (ASAN_OPTIONS still overrides
// them). The JVM handles SIGSEGV itself for its null checks and safepoints, so the sanitizer must leave
// that signal to it. Leak checking is off: the JVM keeps blocks to the end that it allocated from
// compiled Java code, whose frames no stack trace can name, so no narrow suppression covers them (the
// library's own leaks are checked by the tests that start no JVM).
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}

namespace {

using vesk::host::HostJvm;
using vesk::host::HostOptions;
using vesk::host::HostSummary;
using vesk::host::ScriptEvent;

const char kLib[] = "jp/co/kelmo/velloway/JNILib";
const char kConfig[] = "jp/co/kelmo/velloway/HostConfig";

// The temporary directory the launcher made for the directories not given; removed, with what the
// run left in it, when main returns. Used by main's thread only.
class MadeDirectory {
  public:
    MadeDirectory() = default;
    MadeDirectory(const MadeDirectory&) = delete;
    MadeDirectory& operator=(const MadeDirectory&) = delete;
    ~MadeDirectory() {
        // FTW_DEPTH visits a directory after its contents, so it is empty when its turn comes to
        // be removed. FTW_PHYS does not follow symbolic links, so a link is deleted and its target
        // is left alone. An empty path means no directory was made.
        if (!m_path.empty()) nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    void set(const std::string& path) { m_path = path; }

  private:
    static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
        std::remove(path);
        // A nonzero return would stop the walk, so an entry that cannot be removed does not keep
        // the others from being deleted.
        return 0;
    }
    std::string m_path = {};
};

bool readFile(const std::string& path, std::string& out) {
    // ifstream can open a directory or block on a pipe, so anything but a regular file is turned
    // away first.
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

// A directory given by the user has to exist already and is not created. An empty one is set to
// base/name and made, and dir is changed in place so that the options hold the final path.
bool ensureDir(std::string& dir, const std::string& base, const char* name) {
    if (!dir.empty()) {
        struct stat st = {};
        return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    dir = base + "/" + name;
    return mkdir(dir.c_str(), 0700) == 0;
}

// The log stand-in's file (VESK_LOGCAT), read back after each frame like a device's log buffer. The file
// is unlinked at once and reached through the launcher's open descriptor.
class LogcatReader {
  public:
    bool open() {
        char tmpl[] = "/tmp/vesk-logcat-XXXXXX";
        m_fd = mkstemp(tmpl);
        if (m_fd < 0) return false;
        unlink(tmpl);
        // The file has no name once it is unlinked, but this path still opens it for as long as
        // the descriptor stays open in this process.
        std::string path = "/proc/self/fd/" + std::to_string(m_fd);
        return setenv("VESK_LOGCAT", path.c_str(), 1) == 0;
    }
    ~LogcatReader() {
        if (m_fd >= 0) close(m_fd);
    }
    LogcatReader() = default;
    LogcatReader(const LogcatReader&) = delete;
    LogcatReader& operator=(const LogcatReader&) = delete;

    // Complete lines written since the last call.
    std::vector<std::string> newLines() {
        std::vector<std::string> lines;
        if (m_fd < 0) return lines;
        char buf[4096];
        for (;;) {
            // m_offset marks how far the log has been read, so a call fetches only what was
            // appended since. End of file and a read error both end the loop, and the next call
            // tries again from the same place.
            ssize_t n = pread(m_fd, buf, sizeof buf, m_offset);
            if (n <= 0) break;
            m_offset += n;
            m_partial.append(buf, static_cast<size_t>(n));
        }
        size_t start = 0;
        // Text after the last newline waits in m_partial. If "scene 1\nme" is read, "scene 1" is
        // returned and "me" is kept, so that a later "nu 2\n" completes "menu 2".
        for (size_t nl; (nl = m_partial.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(m_partial.substr(start, nl - start));
        m_partial.erase(0, start);
        return lines;
    }

  private:
    int m_fd = -1;
    off_t m_offset = 0;
    std::string m_partial = {};
};

// Makes the lifecycle calls and records each as a step with the current frame. It owns nothing:
// the JVM and the summary must outlive it, and the activity reference belongs to main.
class Driver {
  public:
    Driver(HostJvm& jvm, HostSummary& summary) : jvm_(jvm), summary_(summary) {}

    // A static native of JNILib, noted in the lifecycle under `name` with `shown` as its arguments.
    bool lib(const char* name, const char* sig, const jvalue* args, std::vector<std::string> shown,
             jvalue* result = nullptr) {
        // The step is added before the call, so it is listed even when the call fails.
        summary_.addStep(name, std::move(shown), frame_);
        return jvm_.callStatic(kLib, name, sig, args, result);
    }

    bool libString(const char* name, const std::string& value) {
        jvalue a[1];
        a[0].l = jvm_.newString(value);
        bool ok = a[0].l != nullptr && lib(name, "(Ljava/lang/String;)V", a, {value});
        // This code is not called from Java, so no return to Java frees its local references; they
        // would pile up until the thread detaches.
        jvm_.deleteLocal(a[0].l);
        return ok;
    }

    bool activity(const char* name, const char* sig, const jvalue* args, std::vector<std::string> shown,
                  jvalue* result = nullptr) {
        summary_.addStep(name, std::move(shown), frame_);
        return jvm_.callObject(activity_, name, sig, args, result);
    }

    void setActivity(jobject a) { activity_ = a; }
    void setResult(const std::string& r) {
        // The result goes to the newest step, so this has to follow directly on the call that
        // produced it, before another step is added.
        if (!summary_.lifecycle.empty()) summary_.lifecycle.back().result = r;
    }
    void setFrame(int f) { frame_ = f; }

  private:
    HostJvm& jvm_;
    HostSummary& summary_;
    jobject activity_ = nullptr;
    int frame_ = 0;
};

bool configSet(HostJvm& jvm, const char* key, const std::string& value) {
    jvalue a[2];
    a[0].l = jvm.newString(key);
    a[1].l = jvm.newString(value);
    jvalue r = {};
    // True needs both strings, a call that went through, and a true answer from the Java side.
    // main relies on that answer to reject unknown method names for "throw".
    bool ok = a[0].l != nullptr && a[1].l != nullptr &&
              jvm.callStatic(kConfig, "set", "(Ljava/lang/String;Ljava/lang/String;)Z", a, &r) && r.z;
    jvm.deleteLocal(a[0].l);
    jvm.deleteLocal(a[1].l);
    return ok;
}

std::string floatText(float v) {
    char buf[32];
    // Six significant digits are enough here because the text goes only into the recorded step;
    // the call itself gets the full float.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Turns one event, from the script or the window, into one call on the library or the activity.
// The suspended flag belongs to main's frame loop, which stops drawing while it is set.
void runEvent(Driver& d, const ScriptEvent& e, bool& suspended, std::vector<std::string>& notes) {
    switch (e.kind) {
        case ScriptEvent::Kind::Down:
        case ScriptEvent::Kind::Move:
        case ScriptEvent::Kind::Up:
        case ScriptEvent::Kind::Tap: {
            jvalue a[4];
            // A move of touch 1 to (10, 20.5) is passed as action 2 and recorded as "2", "1",
            // "10", "20.5".
            a[0].i = vesk::host::touchAction(e.kind);
            a[1].i = e.id;
            a[2].f = e.x;
            a[3].f = e.y;
            d.lib("onTouchEvent", "(IIFF)V", a,
                  {std::to_string(a[0].i), std::to_string(e.id), floatText(e.x), floatText(e.y)});
            break;
        }
        case ScriptEvent::Kind::Back: {
            jvalue a[1];
            a[0].i = 0;
            jvalue r = {};
            // The answer is read only if the call went through; otherwise r still holds its
            // initial zero, which would read as "taken by the game".
            if (d.activity("onDispatchBackKeyEvent", "(I)I", a, {"0"}, &r)) {
                d.setResult(std::to_string(r.i));
                notes.push_back("frame " + std::to_string(e.frame) + ": back key " +
                                (r.i != 0 ? "left to the host" : "taken by the game"));
            }
            break;
        }
        case ScriptEvent::Kind::Suspend: {
            jvalue a[1];
            a[0].z = JNI_TRUE;
            d.lib("onSuspend", "(Z)V", a, {"true"});
            suspended = true;
            break;
        }
        case ScriptEvent::Kind::Resume: {
            jvalue a[1];
            a[0].z = JNI_FALSE;
            d.lib("onSuspend", "(Z)V", a, {"false"});
            suspended = false;
            break;
        }
        case ScriptEvent::Kind::Mic: {
            jvalue a[2];
            a[0].f = 0.0f;
            a[1].f = e.level;
            d.lib("setMicVolume", "(FF)V", a, {"0", floatText(e.level)});
            break;
        }
        case ScriptEvent::Kind::Shot:
            break;  // taken after the frame is drawn
    }
}

}  // namespace

// Returns 0 on success, 2 when the options, the set-up or an output file fail, and 3 when the
// library does not load or a Java exception was seen. Failures before the library is loaded return
// at once; later ones set status and let the run go on, so that the summary is still produced.
int main(int argc, char** argv) {
    HostOptions opt;
    // The defaults are set before parsing so that the command line can replace them.
    opt.libPath = VESK_DEFAULT_LIB;
    opt.classPath = VESK_DEFAULT_CLASSPATH;
    std::string error;
    if (!vesk::host::parseHostOptions(argc - 1, argv + 1, opt, error)) {
        std::fprintf(stderr, "vesk-host: %s\n%s", error.c_str(), vesk::host::hostUsage().c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(vesk::host::hostUsage().c_str(), stdout);
        return 0;
    }
#if !VESK_HOST_WINDOW
    if (opt.window) {
        std::fprintf(stderr, "vesk-host: this build has no X11 support; --window is not available\n");
        return 2;
    }
#endif
#if !VESK_HOST_AUDIO
    if (!opt.audioPath.empty()) {
        std::fprintf(stderr, "vesk-host: this build has no sound stand-in; --audio is not available\n");
        return 2;
    }
#endif

    vesk::host::TouchScript script;
    // The script is parsed before any directory, GL context or JVM is made, so a bad line ends the
    // program with nothing to undo.
    if (!opt.scriptPath.empty()) {
        std::string text;
        if (!readFile(opt.scriptPath, text)) {
            std::fprintf(stderr, "vesk-host: cannot read the script %s (not a readable file)\n",
                         opt.scriptPath.c_str());
            return 2;
        }
        if (!vesk::host::parseTouchScript(text, script, error)) {
            std::fprintf(stderr, "vesk-host: %s: %s\n", opt.scriptPath.c_str(), error.c_str());
            return 2;
        }
    }
    // The runner exists even without a script. It is then done at once, so opt.untilScriptDone
    // would end the run after its first frame.
    vesk::host::ScriptRunner runner(std::move(script));

    // Locals are destroyed in reverse order, so this one, declared before the GL, log and JVM
    // objects, deletes the directory after they are gone.
    MadeDirectory made;
    if (opt.resDir.empty() || opt.saveDir.empty() || opt.cacheDir.empty()) {
        char tmpl[] = "/tmp/vesk-host-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            std::fprintf(stderr, "vesk-host: cannot make a temporary directory\n");
            return 2;
        }
        // mkdtemp has written the real name into tmpl. It is handed over before anything else can
        // fail, so the early returns below remove the directory too.
        made.set(tmpl);
        std::fprintf(stderr, "vesk-host: directories not given are made under %s (removed at exit)\n", tmpl);
        std::string base = tmpl;
        if (!ensureDir(opt.resDir, base, "res") || !ensureDir(opt.saveDir, base, "save") ||
            !ensureDir(opt.cacheDir, base, "cache")) {
            std::fprintf(stderr, "vesk-host: cannot make the directories\n");
            return 2;
        }
    }
    // A phone hands over absolute directories.
    for (std::string* d : {&opt.resDir, &opt.saveDir, &opt.cacheDir}) {
        struct stat st = {};
        // With a null buffer realpath allocates its result, hence the free below.
        char* full =
            stat(d->c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? realpath(d->c_str(), nullptr) : nullptr;
        if (full == nullptr) {
            std::fprintf(stderr, "vesk-host: %s is not a directory\n", d->c_str());
            return 2;
        }
        *d = full;
        std::free(full);
    }
    {
        // System.load wants an absolute path.
        char* full = realpath(opt.libPath.c_str(), nullptr);
        // If the path cannot be resolved it stays as given, and the load step further down reports
        // the failure with that name.
        if (full != nullptr) opt.libPath = full;
        std::free(full);
    }
    if (!opt.obbFile.empty()) {
        char* full = realpath(opt.obbFile.c_str(), nullptr);
        if (full != nullptr) opt.obbFile = full;
        std::free(full);
    }

    vesk::host::HostGl gl;
#if VESK_HOST_WINDOW
    vesk::host::HostWindow window;
    // The window has to open first, because createOnWindow needs its display and window handles;
    // the || skips that call when opening fails.
    if (opt.window && (!window.open(opt.width, opt.height, error) ||
                       !gl.createOnWindow(window.display(), window.window(), opt.width, opt.height, error))) {
        std::fprintf(stderr, "vesk-host: window: %s\n", error.c_str());
        return 2;
    }
#endif
    if (!opt.window && !gl.create(opt.width, opt.height, error)) {
        std::fprintf(stderr, "vesk-host: OpenGL ES: %s\n", error.c_str());
        return 2;
    }
    // The library's diagnostic log is switched on and read back: the boot reports each step there.
    LogcatReader logcat;
    // Both variables are set before the JVM starts, because setenv is not thread-safe and the JVM
    // brings threads of its own.
    if (!logcat.open() || setenv("VESK_DEBUG_PRINT", "1", 1) != 0) {
        std::fprintf(stderr, "vesk-host: cannot set up the log file\n");
        return 2;
    }
    HostJvm jvm;
    if (!jvm.start(opt.classPath, opt.checkJni, error)) {
        std::fprintf(stderr, "vesk-host: %s\n", error.c_str());
        return 2;
    }
    HostSummary summary;
    // Downloads land only in the two directories the library is given.
    if (!configSet(jvm, "saveDir", opt.saveDir) || !configSet(jvm, "glyph", opt.glyphs) ||
        !configSet(jvm, "cacheDir", opt.cacheDir) || !configSet(jvm, "resourceDir", opt.resDir)) {
        std::fprintf(stderr, "vesk-host: the host classes in %s do not answer\n", opt.classPath.c_str());
        return 2;
    }
    for (const std::string& m : opt.throwingMethods) {
        // A name the Java side does not accept ends the run here, before the library is loaded.
        if (!configSet(jvm, "throw", m)) {
            std::fprintf(stderr,
                         "vesk-host: --host-throws %s: the library calls no host method of that name\n",
                         m.c_str());
            return 2;
        }
    }

    std::vector<std::string> notes;
    int status = 0;
    {
        jvalue a[1];
        a[0].l = jvm.newString(opt.libPath);
        jvalue r = {};
        bool called = a[0].l != nullptr && jvm.callStatic("jp/co/kelmo/velloway/VeskHost", "loadLibrary",
                                                          "(Ljava/lang/String;)Ljava/lang/String;", a, &r);
        // loadLibrary answers with an empty string on success and with the reason otherwise. A
        // call that could not be made at all is given a reason of its own, so an empty why can
        // only mean that the library is loaded.
        std::string why = called ? jvm.utf8(static_cast<jstring>(r.l)) : std::string("host class missing");
        jvm.deleteLocal(r.l);
        jvm.deleteLocal(a[0].l);
        summary.addStep("System.load", {opt.libPath}, 0);
        if (!why.empty()) {
            std::fprintf(stderr, "vesk-host: cannot load %s: %s\n", opt.libPath.c_str(), why.c_str());
            summary.exceptions.push_back("System.load: " + why);
            status = 3;
        } else {
            summary.libraryLoaded = true;
        }
    }

    // When loading failed the whole drive is skipped, but the summary below is still filled in and
    // written with the reason.
    if (summary.libraryLoaded) {
        Driver d(jvm, summary);
        // This is the result of the call below and hides the MadeDirectory of the same name inside
        // this block.
        jvalue made = {};
        jobject act = nullptr;
        if (jvm.callStatic("jp/co/kelmo/velloway/VeskHost", "createActivity",
                           "()Ljp/co/kelmo/velloway/MainActivity;", nullptr, &made) &&
            made.l != nullptr) {
            // The activity is used until the end of the run, so it is held by a global reference
            // and the local one is dropped at once.
            act = jvm.env()->NewGlobalRef(made.l);
            jvm.deleteLocal(made.l);
        }
        d.setActivity(act);
#if VESK_HOST_AUDIO
        slstandin_reset();
        // The capture is opened before the library is initialised, ahead of the first frame. If it
        // cannot be opened, the run goes on and only the exit status tells.
        if (!opt.audioPath.empty() && slstandin_capture_open(opt.audioPath.c_str(), 44100, 2) != 0) {
            std::fprintf(stderr, "vesk-host: cannot open the audio capture %s\n", opt.audioPath.c_str());
            status = 2;
        }
#endif
        jvalue a[3];
        d.lib("isLibraryLoaded", "()Z", nullptr, {});
        a[0].i = 33;
        d.lib("setApiLevel", "(I)V", a, {"33"});
        a[0].i = 0;
        d.lib("setPublisherType", "(I)V", a, {"0"});
        d.libString("setResourcePath", opt.resDir);
        d.libString("setSavePath", opt.saveDir);
        d.libString("setCachePath", opt.cacheDir);
        // Without an OBB file the library gets a Java null, not an empty string, and the recorded
        // step shows "null".
        a[0].l = opt.obbFile.empty() ? nullptr : jvm.newString(opt.obbFile);
        a[1].l = nullptr;
        d.lib("setObbPath", "(Ljava/lang/String;Ljava/lang/String;)V", a,
              {opt.obbFile.empty() ? "null" : opt.obbFile, "null"});
        jvm.deleteLocal(a[0].l);
        d.libString("setLocale", opt.locale);
        a[0].f = opt.density;
        d.lib("setDensity", "(F)V", a, {floatText(opt.density)});
        a[0].l = act;
        d.activity("setInstanceToJNI", "(Ljp/co/kelmo/velloway/MainActivity;)V", a, {"activity"});
        // jvalue is a union and a[0] last held an object reference, so all three slots are written
        // as ints before the call reads them.
        a[0].i = a[1].i = a[2].i = 0;
        d.lib("onCreate", "(III)V", a, {"0", "0", "0"});
        a[0].i = opt.width;
        a[1].i = opt.height;
        d.lib("onSurfaceChanged", "(II)V", a, {std::to_string(opt.width), std::to_string(opt.height)});
        d.lib("onSurfaceCreated", "()V", nullptr, {});
        d.lib("onInitialize", "()V", nullptr, {});

        // Whole milliseconds that add up to 50 over three frames, which averages 60 frames a
        // second.
        static const int kSteps[3] = {16, 17, 17};
        bool suspended = false;
        auto screenshot = [&](const std::string& path) {
            // If the pixel buffer is too short, rgb is empty and writePngRgb refuses it, so that
            // case ends in the same message and status as a failed write.
            std::vector<std::uint8_t> rgb = vesk::host::glRowsToRgb(gl.readPixels(), opt.width, opt.height);
            if (!vesk::host::writePngRgb(path, opt.width, opt.height, rgb)) {
                std::fprintf(stderr, "vesk-host: cannot write the screenshot %s\n", path.c_str());
                status = 2;
            }
        };
#if VESK_HOST_WINDOW
        auto due = std::chrono::steady_clock::now();
#endif
        bool closed = false;
        // Host frames count from 1, as script frames do. With a window and no frame count given,
        // the loop runs until the window is closed or the script is done, if that was asked for.
        for (int f = 1; !closed && (f <= opt.frames || (opt.window && !opt.framesGiven)); ++f) {
            d.setFrame(f);
            summary.hostFrames = f;
            // take() returns an event only once, so the list is kept for the whole frame: touches
            // and keys run before drawing, shots after it.
            const std::vector<ScriptEvent> dueEvents = runner.take(f);
            for (const ScriptEvent& e : dueEvents)
                if (e.kind != ScriptEvent::Kind::Shot) runEvent(d, e, suspended, notes);
#if VESK_HOST_WINDOW
            for (const vesk::host::HostWindow::Event& w : window.poll()) {
                ScriptEvent e;
                e.frame = f;
                e.x = w.x;
                e.y = w.y;
                switch (w.kind) {
                    case vesk::host::HostWindow::Event::Kind::Down:
                        e.kind = ScriptEvent::Kind::Down;
                        break;
                    case vesk::host::HostWindow::Event::Kind::Move:
                        e.kind = ScriptEvent::Kind::Move;
                        break;
                    case vesk::host::HostWindow::Event::Kind::Up:
                        e.kind = ScriptEvent::Kind::Up;
                        break;
                    case vesk::host::HostWindow::Event::Kind::Back:
                        e.kind = ScriptEvent::Kind::Back;
                        break;
                    case vesk::host::HostWindow::Event::Kind::Close:
                        closed = true;
                        // This continues the loop over window events, so Close itself is not
                        // passed to runEvent but later events in the batch still are. The frame
                        // then ends before anything is drawn.
                        continue;
                }
                runEvent(d, e, suspended, notes);
            }
            if (closed) break;
#endif
            // While suspended, host frames still count and events are still delivered, which is
            // how a scripted resume gets through. Drawing, log reading and the sound clock stand
            // still; log lines written meanwhile are read after the next drawn frame.
            if (!suspended) {
                jvalue fa[1];
                fa[0].i = f;
                // Called on the JVM directly and not through Driver, so it does not appear among
                // the lifecycle steps.
                jvm.callStatic("jp/co/kelmo/velloway/HostLoop", "beforeFrame", "(I)I", fa, nullptr);
                // Indexed by drawn frames, not host frames, so a suspension does not break the 16,
                // 17, 17 cycle.
                int step = kSteps[summary.frames % 3];
                // The slot is reused as a 64-bit value, as the (J)V signature expects.
                fa[0].j = step;
                auto started = std::chrono::steady_clock::now();
                d.lib("onDrawFrame", "(J)V", fa, {});
                double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                        .count();
                ++summary.frames;
                // Reading the log right after the draw dates its lines to frame f. This frame's
                // events were already taken, so an event one frame after a wait met here runs in f
                // + 1.
                for (const std::string& line : logcat.newLines()) {
                    int bootStep = vesk::host::bootStepOfLogLine(line);
                    // A time of -1 marks a boot step whose duration was not asked for; otherwise
                    // it is the time of the whole onDrawFrame call in which the line was logged.
                    if (bootStep >= 0) summary.bootSteps.push_back({bootStep, f, opt.bootTimes ? ms : -1.0});
                    if (vesk::host::isPlayStartLogLine(line)) summary.playStarts.push_back(f);
                    const std::string play = vesk::host::playResultOfLogLine(line);
                    if (!play.empty()) summary.plays.push_back(play);
                    vesk::host::ScriptState state;
                    if (vesk::host::scriptStateOfLogLine(line, state)) {
                        runner.observe(state, f);
                        summary.states.push_back({vesk::host::scriptStateText(state), f});
                    }
                }
#if VESK_HOST_AUDIO
                // Sound moves on by the same step the library was given, so it follows the game's
                // time however long the frame really took.
                slstandin_advance_ms(static_cast<SLuint32>(step));
#endif
            }
            // Screenshots are read before the swap, because the back buffer's contents are not
            // guaranteed after it.
            for (const vesk::host::ScreenshotRequest& s : opt.screenshots)
                if (s.frame == f) screenshot(s.path);
            for (const ScriptEvent& e : dueEvents)
                if (e.kind == ScriptEvent::Kind::Shot) screenshot(e.path);
            gl.swap();
            // Tested at the end of the frame, so the frame that took the last event is still
            // drawn, captured and shown.
            if (opt.untilScriptDone && runner.done()) break;
#if VESK_HOST_WINDOW
            if (opt.window) {
                // The deadline moves by a fixed amount and is not taken from the current time, so
                // a slow frame is made up for: after one of 20 ms, the next has about 13.3 ms
                // left.
                due += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(due);
            }
#endif
        }
        // Script lines that did not run are only reported; they do not change the exit status.
        for (const std::string& left : runner.leftOver())
            std::fprintf(stderr, "vesk-host: %s\n", left.c_str());
        d.setFrame(summary.hostFrames);
        d.lib("onDestroy", "()V", nullptr, {});
        a[0].l = nullptr;
        d.activity("setInstanceToJNI", "(Ljp/co/kelmo/velloway/MainActivity;)V", a, {"null"});
#if VESK_HOST_AUDIO
        if (!opt.audioPath.empty() && slstandin_capture_close() != 0) {
            std::fprintf(stderr, "vesk-host: the audio capture %s was not completed\n",
                         opt.audioPath.c_str());
            status = 2;
        }
#endif
        // Released last, because the setInstanceToJNI call above is still made on this object.
        if (act != nullptr) jvm.env()->DeleteGlobalRef(act);
    }

    summary.hostCalls = jvm.hostCalls();
    {
        jvalue r = {};
        if (jvm.callStatic("jp/co/kelmo/velloway/HostRecorder", "dropped", "()I", nullptr, &r))
            summary.hostCallsDropped = r.i;
    }
    summary.hostThrows = jvm.hostThrows();
    // Appended, because the list may already hold the reason for a failed load.
    for (const std::string& e : jvm.exceptions()) summary.exceptions.push_back(e);
    summary.javaException = jvm.sawException();
    // An earlier failure keeps its own status; the exception then shows only in the summary and
    // the closing message.
    if (summary.javaException && status == 0) status = 3;
    for (const std::string& n : notes) std::fprintf(stderr, "vesk-host: %s\n", n.c_str());
    size_t thrown = 0;
    for (const HostSummary::HostThrow& t : summary.hostThrows) thrown += static_cast<size_t>(t.count);
    std::fprintf(stderr, "vesk-host: %d host frames, %d drawn, %zu host calls, %zu thrown on purpose%s\n",
                 summary.hostFrames, summary.frames, summary.hostCalls.size(), thrown,
                 summary.javaException ? ", Java exceptions seen" : "");
    // Written after the counts and exceptions have been collected. A failed write changes the
    // status only if nothing failed before.
    if (!opt.summaryPath.empty() && !vesk::host::writeFileAtomically(opt.summaryPath, summary.toJson())) {
        std::fprintf(stderr, "vesk-host: cannot write the summary %s\n", opt.summaryPath.c_str());
        if (status == 0) status = 2;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
