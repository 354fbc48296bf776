// File-layer benchmarks, each against its plain counterpart: data-pack lookups
// against std::unordered_map, a 1 MiB zip entry read by a small driver process
// against `unzip -p`, and a 1 MiB file loaded through the mapped-file path
// against read(2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/framework/QelFileManager.h"
#include "engine/host/JNILib.h"
#include "engine/host/VeskFile.h"
#include "qelc/QelcHeap.h"
#include "tools/content/PackWriter.h"
#include "tools/content/ZipWriter.h"

// POSIX leaves this declaration to the program; runProcess passes it on so that children inherit
// the environment.
extern char** environ;

namespace {

constexpr int kNames = 10000;
constexpr size_t kMiB = 1 << 20;
const char* const kPassword = "Bq2pF4lS4cG3mN0j";

// The inputs of all benchmarks here: a pack and a map with the same names, an encrypted and a
// plain zip with the same data, and that data as a loose file.
struct Fixture {
    std::string dir;
    std::vector<std::string> names;
    QelFileManager pack;
    std::unordered_map<std::string, int> map;
    std::string zipPath;
    std::string plainZipPath;
    std::string filePath;

    Fixture() {
        char tmpl[] = "/tmp/vesk_files_bench_XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        // The pack is opened further down by its bare name, so the directory has to be known
        // first.
        JNILib::setResourcePath(dir.c_str());
        vesk::content::PackWriter writer;
        for (int i = 0; i < kNames; ++i) {
            char name[64];
            // The index at the end keeps the names distinct while 613 directories are shared: 614
            // gives model/stage0001/tex_614.png.
            std::snprintf(name, sizeof name, "model/stage%04d/tex_%d.png", i % 613, i);
            names.push_back(name);
            writer.add(name, name, 8);
            map.emplace(name, i);
        }
        std::string error;
        writer.writeFile(dir + "/bench.pak", error);
        pack.Initialize();
        pack.SetFileData("bench.pak");

        // Mixed content that deflates to about a third, like game assets.
        std::string data(kMiB, '\0');
        unsigned x = 12345;
        for (size_t i = 0; i < data.size(); ++i) {
            x = x * 1103515245u + 12345u;
            // Of every 192 bytes the first 64 are pseudo-random and hardly compress; the other 128
            // repeat the letters a to g and almost vanish.
            data[i] = (i / 64) % 3 == 0 ? static_cast<char>(x >> 24) : static_cast<char>('a' + (i % 7));
        }
        zipPath = dir + "/enc.zip";
        plainZipPath = dir + "/plain.zip";
        for (const bool encrypted : {true, false}) {
            vesk::content::ZipWriter zip;
            zip.open(encrypted ? zipPath : plainZipPath);
            // A null password writes the entry unencrypted, so the two archives differ only in
            // encryption.
            zip.add("BGM/song.ogg", data.data(), data.size(), encrypted ? kPassword : nullptr);
            zip.close();
        }
        filePath = dir + "/plain.bin";
        FILE* f = std::fopen(filePath.c_str(), "wb");
        if (f) {
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
    }
    ~Fixture() {
        const std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    }
};

// Built on the first call. Each benchmark calls it ahead of its timed loop, so the setup is not
// measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_PackLookup(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        int found = 0;
        for (const std::string& n : f.names) found += f.pack.isExistFile(n.c_str());
        benchmark::DoNotOptimize(found);
        // Each name was packed, so any other total means that the lookup is wrong and its time
        // worthless.
        if (found != kNames) state.SkipWithError("pack lookup missed names");
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_PackLookup);

void BM_UnorderedMapLookup(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        int found = 0;
        // Going through c_str() makes the map build a std::string for each lookup, so both sides
        // start from a C string.
        for (const std::string& n : f.names) found += f.map.count(n.c_str()) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_UnorderedMapLookup);

// Runs argv with standard output to /dev/null and waits; false on failure.
bool runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn; the cast is there
    // because the call takes non-const pointers.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is redirected in the child only, so the extracted data is discarded and this
    // process keeps its own output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Searches PATH for a name without a slash, such as unzip, and returns an error number instead
    // of setting errno.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit, so a child killed by a signal counts
    // as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Argument 0 reads the plain archive and 1 the encrypted one. The time includes starting the
// process, as it does for unzip, so the two compare fairly.
void BM_ZipEntryDriverProcess(benchmark::State& state) {
    Fixture& f = fixture();
    const bool encrypted = state.range(0) != 0;
    std::vector<std::string> args = {VESK_ZIP_DRIVER, encrypted ? f.zipPath : f.plainZipPath, "BGM/song.ogg"};
    if (encrypted) args.push_back(kPassword);
    for (auto _ : state)
        if (!runProcess(args)) state.SkipWithError("driver failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMiB));
}
// The work happens in a child, whose processor time is not counted here, so wall-clock time is
// used.
BENCHMARK(BM_ZipEntryDriverProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZipEntryUnzipProcess(benchmark::State& state) {
    Fixture& f = fixture();
    const bool encrypted = state.range(0) != 0;
    // With -p the entry goes to standard output, which runProcess discards, so no file is written.
    std::vector<std::string> args = {"unzip", "-p"};
    if (encrypted) {
        args.push_back("-P");
        args.push_back(kPassword);
    }
    args.push_back(encrypted ? f.zipPath : f.plainZipPath);
    args.push_back("BGM/song.ogg");
    for (auto _ : state)
        if (!runProcess(args)) state.SkipWithError("unzip failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMiB));
}
BENCHMARK(BM_ZipEntryUnzipProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MappedFileLoad(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        int len = 0;
        void* data = vesk_file_simpleLoad(0, f.filePath.c_str(), &len);
        if (!data || len != static_cast<int>(kMiB)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(data);
        // The loaded block belongs to the caller and goes back to the engine heap in each round,
        // so memory use does not grow with the iterations.
        qelc_free(data);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMiB));
}
BENCHMARK(BM_MappedFileLoad);

void BM_ReadSyscallLoad(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const int fd = open(f.filePath.c_str(), O_RDONLY);
        // The same contract as the loader: a fresh engine-heap block per load.
        unsigned char* data = static_cast<unsigned char*>(qelc_malloc(kMiB, "bench"));
        size_t done = 0;
        // read may deliver less than was asked for, so it is repeated until the whole MiB is
        // there. A failed open skips the loop, leaves done at 0 and is reported below as a failed
        // read.
        while (fd >= 0 && done < kMiB) {
            const ssize_t n = read(fd, data + done, kMiB - done);
            // Ends the loop on an error as well as at the end of the file; a short total then
            // shows up in the size check.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (fd >= 0) close(fd);
        if (done != kMiB) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data);
        qelc_free(data);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMiB));
}
BENCHMARK(BM_ReadSyscallLoad);

}  // namespace

BENCHMARK_MAIN();
