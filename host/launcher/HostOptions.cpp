/*
 * Turns the launcher's argument list into a HostOptions in one pass from left to right, and holds
 * the help text. Plain flags are stored at once, while an option with a value first passes a
 * shared gate that looks up its name and takes the next argument. Its own branch then converts the
 * value, and a common check after the branches rejects what failed or was empty. A rule that joins
 * two options has to wait until the pass is over, so their order on the command line does not
 * matter. The first error ends the parse and leaves the options read so far in the result.
 */
#include "host/launcher/HostOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vesk {
namespace host {
namespace {

// Accepts a whole decimal number within lo..hi and leaves `out` alone on failure. Both limits must
// fit in an int, because the range check is what makes the narrowing cast lossless. Leading blanks
// and a sign pass, since strtol takes them: "+5" gives 5.
bool parseInt(const std::string& text, long lo, long hi, int& out) {
    if (text.empty()) return false;
    // strtol reports overflow through errno but does not clear it on success, so a value left over
    // from an earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // `end` stops at the first character that is not part of the number: "12x" leaves it at 'x',
    // and "abc" leaves it at the start, so both fail the terminator test.
    if (errno != 0 || end == nullptr || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Splits at the first 'x': "1080x1920" gives "1080" and "1920". A second 'x', as in "10x20x30",
// stays in the height part "20x30", which parseInt refuses.
bool parseSize(const std::string& text, int& w, int& h) {
    std::string::size_type x = text.find('x');
    if (x == std::string::npos) return false;
    // The width is already stored when the height turns out bad, so `w` may have changed although
    // the result is false.
    return parseInt(text.substr(0, x), 1, 8192, w) && parseInt(text.substr(x + 1), 1, 8192, h);
}

}  // namespace

// The size test keeps the last character, so "///" ends as "/" and "a//" as "a"; an empty string
// stays empty and back() is not called on it.
std::string withoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// The defaults quoted here, such as 1080x1920, 3.0 and 600 frames, are written out by hand. They
// come from the member initialisers of HostOptions, so a change there has to be made here too.
std::string hostUsage() {
    return "usage: vesk-host [options]\n"
           "Drives libvesk.so through an in-process JVM on an OpenGL ES 1.1 pbuffer, like a phone's\n"
           "rendering thread, for a number of frames of 16/17/17 ms.\n"
           "  --res DIR            resource directory (default: a new empty temporary directory)\n"
           "  --save DIR           save directory; the host's preference string is kept there (default: a\n"
           "                       new empty temporary directory)\n"
           "  --cache DIR          cache directory (default: a new empty temporary directory)\n"
           "  --obb FILE           expansion file handed over as the main OBB path\n"
           "  --size WxH           screen size in pixels (default 1080x1920)\n"
           "  --locale L           locale code (default en)\n"
           "  --density D          screen density (default 3.0)\n"
           "  --frames N           host frames to run (default 600); frames between suspend and resume\n"
           "                       are run but not drawn\n"
           "  --script FILE        touch script, one event per line:\n"
           "                         F down ID X Y | F move ID X Y | F up ID X Y | F tap ID X Y\n"
           "                         F back | F suspend | F resume | F mic LEVEL | F shot PATH\n"
           "                         wait scene N | wait menu N | wait window | wait play | wait result\n"
           "                       F is the frame (from 1) before which the event happens (shot: the PNG of\n"
           "                       the screen after it, PATH without spaces); '#' starts a comment; tap is\n"
           "                       down and up at once; no frame is drawn between suspend and resume.\n"
           "                       After a wait line, F counts from the frame in which the library's log\n"
           "                       reported that state: the scene or menu index it switched to, a message\n"
           "                       window opening, a play starting or its result. Waits are met in order,\n"
           "                       each by the first such report after the one that met the wait before\n"
           "                       (the summary's \"states\" lists the reports with their frames)\n"
           "  --until-script-done  stop after the frame in which the script's last line ran (--frames\n"
           "                       stays the most frames run)\n"
           "  --screenshot F:PATH  PNG of the screen after frame F, 1 to the last frame (repeatable)\n"
           "  --summary PATH       JSON summary: \"frames\" (frames drawn, the onDrawFrame calls),\n"
           "                       \"hostFrames\" (host frames run, drawn or not), \"lifecycle\" (natives\n"
           "                       called, in order), \"hostCalls\" (calls of the library into the host),\n"
           "                       \"hostThrows\" (host methods that threw as --host-throws asked, with\n"
           "                       how often and in which frames), \"exceptions\" (Java exceptions that\n"
           "                       reached the launcher), \"bootSteps\" (each step of the\n"
           "                       library's boot, as its debug log reports it, with its frame),\n"
           "                       \"playStarts\" and \"plays\" (frames of play starts, play results),\n"
           "                       \"states\" (the states a script can wait for, with their frames)\n"
           "  --boot-times         also the wall time in ms of each boot step's onDrawFrame (\"ms\");\n"
           "                       times differ between runs, so off by default\n"
           "  --audio PATH         WAV capture of the sound output (44100 Hz stereo)\n"
           "  --glyphs MODE        host glyphs: font (Java's rasteriser), fixed (a font-independent block\n"
           "                       pattern) or none (default font); under -Xcheck:jni the JDK's own font\n"
           "                       natives print JNI warnings (stacks in sun.font), which are not the "
           "library's\n"
           "  --lib PATH           the library to load (default: the one of this build)\n"
           "  --classpath PATH     the host classes (default: the jar of this build)\n"
           "  --host-throws NAME   the host method NAME throws whenever the library calls it (repeatable);\n"
           "                       NAME must be a method the library calls on the host\n"
           "  --no-checkjni        run the JVM without -Xcheck:jni\n"
           "  --window             an X11 window on $DISPLAY instead of the pbuffer, paced at 60 frames a\n"
           "                       second: the left mouse button is finger 0, Escape the back key; runs "
           "until\n"
           "                       the window closes (or for --frames N when given)\n"
           "  --help               this text\n"
           "Directories not given are made under /tmp and removed when the run ends. Built with\n"
           "AddressSanitizer, the launcher leaves SIGSEGV to the JVM and checks for no leaks (the JVM\n"
           "keeps blocks it allocated from compiled Java code); ASAN_OPTIONS overrides both.\n";
}

// `--help` does not end the pass: a bad argument after it still returns false, with `out.help`
// already set.
bool parseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error) {
    for (int i = 0; i < argc; ++i) {
        // A null entry becomes an empty string, which matches no option and ends in the unknown
        // option error instead of building a string from null.
        std::string opt = argv[i] == nullptr ? std::string() : std::string(argv[i]);
        if (opt == "--help" || opt == "-h") {
            out.help = true;
            continue;
        }
        if (opt == "--no-checkjni") {
            out.checkJni = false;
            continue;
        }
        if (opt == "--boot-times") {
            out.bootTimes = true;
            continue;
        }
        if (opt == "--window") {
            out.window = true;
            continue;
        }
        if (opt == "--until-script-done") {
            out.untilScriptDone = true;
            continue;
        }
        // The names that take a value. A name added here also needs a branch in the chain below,
        // or its value would be taken and dropped; a branch whose name is not listed here is not
        // reached. Looking the name up first also means that a mistyped last option is called
        // unknown rather than short of a value.
        static const char* const kWithValue[] = {"--res",    "--save",       "--cache",     "--obb",
                                                 "--size",   "--locale",     "--density",   "--frames",
                                                 "--script", "--screenshot", "--summary",   "--audio",
                                                 "--glyphs", "--lib",        "--classpath", "--host-throws"};
        bool known = false;
        for (const char* k : kWithValue) known = known || opt == k;
        if (!known) {
            error = "unknown option '" + opt + "'";
            return false;
        }
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
            error = "option " + opt + " needs a value";
            return false;
        }
        // Stepping `i` here keeps the loop from reading the value as an option. The value is taken
        // as it stands, even with leading dashes: "--res --window" sets the directory to
        // "--window" and opens no window.
        std::string v = argv[++i];
        bool ok = true;
        if (opt == "--res") {
            out.resDir = withoutTrailingSlash(v);
        } else if (opt == "--save") {
            out.saveDir = withoutTrailingSlash(v);
        } else if (opt == "--cache") {
            out.cacheDir = withoutTrailingSlash(v);
        } else if (opt == "--obb") {
            out.obbFile = v;
        } else if (opt == "--size") {
            ok = parseSize(v, out.width, out.height);
        } else if (opt == "--locale") {
            ok = !v.empty();
            out.locale = v;
        } else if (opt == "--density") {
            char* end = nullptr;
            float d = std::strtof(v.c_str(), &end);
            // The end test refuses trailing text such as "3.0x". "nan", "inf" and "1e99", which
            // overflows to infinity, are refused by the finite test, and a number too small for a
            // float that becomes 0 by d > 0.
            ok = !v.empty() && end != nullptr && *end == '\0' && std::isfinite(d) && d > 0.0f && d <= 100.0f;
            out.density = d;
        } else if (opt == "--frames") {
            // Zero frames is a valid count, but with it any screenshot request fails after the
            // loop, since those start at frame 1.
            ok = parseInt(v, 0, 100000000, out.frames);
            // An explicit "--frames 600" looks the same as the default in `frames`, so this flag
            // is what tells a window run whether it has a limit.
            out.framesGiven = true;
        } else if (opt == "--script") {
            out.scriptPath = v;
        } else if (opt == "--screenshot") {
            std::string::size_type colon = v.find(':');
            ScreenshotRequest r;
            // Only the first colon separates, so "12:/tmp/a:b.png" is frame 12 with path
            // "/tmp/a:b.png", and "12:" fails for want of a path. The npos test must come first:
            // without a colon, substr would return the whole text and colon + 1 would wrap to 0,
            // letting a bare "12" through.
            ok = colon != std::string::npos && parseInt(v.substr(0, colon), 1, 100000000, r.frame) &&
                 colon + 1 < v.size();
            if (ok) {
                r.path = v.substr(colon + 1);
                out.screenshots.push_back(r);
            }
        } else if (opt == "--summary") {
            out.summaryPath = v;
        } else if (opt == "--audio") {
            out.audioPath = v;
        } else if (opt == "--glyphs") {
            ok = v == "font" || v == "fixed" || v == "none";
            out.glyphs = v;
        } else if (opt == "--lib") {
            out.libPath = v;
        } else if (opt == "--classpath") {
            out.classPath = v;
        } else if (opt == "--host-throws") {
            // The name is only collected; whether it is a method the library calls is not checked
            // in this parser.
            out.throwingMethods.push_back(v);
        }
        // The empty check covers all options with a value, so the path branches need none of their
        // own. The branch has run by now, so a refused value may already be stored in `out`.
        if (!ok || v.empty()) {
            error = "bad value '" + v + "' for " + opt;
            return false;
        }
    }
    // A window without --frames runs until it is closed: any frame may come.
    if (!out.window || out.framesGiven) {
        // Runs after the loop because --frames may follow --screenshot: "--screenshot 700:a.png
        // --frames 800" is accepted, while without --frames the same request fails against the
        // default of 600.
        for (const ScreenshotRequest& r : out.screenshots) {
            if (r.frame > out.frames) {
                error = "screenshot frame " + std::to_string(r.frame) + " is past the last frame (" +
                        std::to_string(out.frames) + ")";
                return false;
            }
        }
    }
    return true;
}

}  // namespace host
}  // namespace vesk
