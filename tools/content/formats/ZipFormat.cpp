// Zip archives: `zip [--encrypt] DIR OUT.zip` and the dump of an archive.
#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "engine/host/VeskDeployment.h"
#include "qelc/QelcHeap.h"
#include "qelc/ZipDeflate.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"
#include "tools/content/ZipWriter.h"

namespace vesk {
namespace content {
namespace {

// Recognises the local file header "PK\3\4" and the end record "PK\5\6", with which an archive
// without entries begins. The signature gives 3 under any name; an extension alone gives a weak 1,
// so that a damaged .zip still gets here and has its reason reported.
int detectZip(const DumpInput& in) {
    const std::vector<unsigned char>& b = in.bytes;
    if (b.size() >= 4 && b[0] == 'P' && b[1] == 'K' && ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6)))
        return 3;
    return hasExtension(in.name, ".zip") || hasExtension(in.name, ".obb") ? 1 : 0;
}

// The number of entries the archive's end record declares; -1 when minizip
// finds no end record.
long declaredEntries(const std::string& path) {
    // Opens the archive a second time, apart from the ZipDeflate reader, so that the count does
    // not depend on that reader's walk. The handle is closed whether or not the global info could
    // be read.
    unzFile f = unzOpen(path.c_str());
    if (!f) return -1;
    unz_global_info info;
    const long n = unzGetGlobalInfo(f, &info) == UNZ_OK ? static_cast<long>(info.number_entry) : -1;
    unzClose(f);
    return n;
}

bool dumpZip(const DumpInput& in, JsonWriter& out, std::string& reason) {
    qelc::ZipDeflate zip;
    if (!zip.openFile(in.path.c_str())) {
        reason = "not a zip archive (no readable end record: not a zip, empty, or cut short)";
        return false;
    }
    // The reader walks entries until one does not read: an archive cut short
    // looks like one with fewer entries, or none.
    const long declared = declaredEntries(in.path);
    // The password is passed for every entry, encrypted or not; isCurrentEncrypted tells below
    // which kind it was.
    const std::string password = deployment::archivePassword();
    out.beginObject();
    out.key("entries");
    out.beginArray();
    int count = 0;
    // A null name at the start means there is no entry to read and the body is skipped; after that
    // nextFile decides whether to go on.
    for (bool ok = zip.getCurrentName() != nullptr; ok; ok = zip.nextFile()) {
        const std::string name = zip.getCurrentName();
        const int size = zip.getCurrentSize();
        // Tested before the cast to size_t, which would turn a negative size into an enormous
        // allocation.
        if (size < 0) {
            reason = "entry \"" + name + "\" is too large";
            return false;
        }
        void* data = qelc_malloc(static_cast<size_t>(size), "dump");
        if (!data || !zip.unzip(data, password.c_str())) {
            qelc_free(data);
            reason = "entry \"" + name + "\" does not read back (wrong password or damaged data)";
            return false;
        }
        // The checksum covers the unpacked bytes, so the same content gives the same value with
        // and without encryption.
        const uLong crc =
            crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(data), static_cast<uInt>(size));
        qelc_free(data);
        out.beginObject();
        out.field("name", name);
        out.field("size", size);
        out.field("encrypted", zip.isCurrentEncrypted());
        out.field("crc32", static_cast<uint64_t>(crc));
        out.endObject();
        ++count;
    }
    // Also catches a declared count of -1. An archive whose end record lists 5 entries of which 3
    // read back fails here, after those 3 have gone to the output.
    if (declared != count) {
        reason = "archive cut short or damaged: its end record lists " + std::to_string(declared) +
                 " entries, " + std::to_string(count) + " can be read";
        return false;
    }
    out.endArray();
    out.field("count", count);
    out.endObject();
    return true;
}

// Accepts --encrypt in any position. Every other argument counts as a path, so an unknown option
// makes the count differ from two or is taken for a directory.
int runZip(int argc, char** argv) {
    bool encrypt = false;
    std::vector<const char*> rest;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--encrypt") == 0)
            encrypt = true;
        else
            rest.push_back(argv[i]);
    }
    if (rest.size() != 2) {
        std::fprintf(stderr, "usage: vesk-content zip [--encrypt] DIR OUT.zip\n");
        return 2;
    }
    // A null pointer, not an empty string, asks for a plain archive. The string is held in a local
    // because writeDirectory gets just a pointer into it.
    const std::string password = encrypt ? deployment::archivePassword() : std::string();
    std::string error;
    if (!ZipWriter::writeDirectory(rest[0], rest[1], encrypt ? password.c_str() : nullptr, error)) {
        std::fprintf(stderr, "vesk-content zip: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

ContentFormat makeZipFormat() {
    ContentFormat f;
    f.name = "zip";
    f.summary = "zip archive (expansion file, stage packs, sound archives)";
    f.detect = detectZip;
    f.dump = dumpZip;
    f.commands.push_back(
        {"zip",
         "zip [--encrypt] DIR OUT.zip    every file below DIR as a zip archive",
         runZip,
         "Every regular file below DIR, named by its path relative to DIR ('/' between folders),\n"
         "deflated. With --encrypt every entry gets the traditional zip encryption with the archive\n"
         "password of the deployment settings this program was built with (section [archive], key\n"
         "\"password\" of config/deployment.ini, or the file given to the build with\n"
         "-DVESK_DEPLOYMENT=path); the password is never printed. A DIR without files is refused:\n"
         "the game cannot open an archive without entries. `dump` reads encrypted entries with the\n"
         "same password.\n",
         {"--encrypt"}});
    return f;
}

// Runs as a static initialiser and puts the format and its command in the registry without a call
// from elsewhere.
const bool kRegistered = registerFormat(makeZipFormat());

}  // namespace
}  // namespace content
}  // namespace vesk
