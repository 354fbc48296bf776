/*
 * Creates a uniquely named directory and removes it with its contents on destruction. file() and
 * subdir() build paths in it and create the directories they need, while pointSlot() records a
 * slot's old value before changing it. The destructor restores the slots first, then makes the
 * tree removable and deletes it, ignoring errors because it must not throw.
 */
#include "tests/support/TempDir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vesk {
namespace test {

namespace {

// Tests make directories read-only to provoke failures; give the owner back what removal needs, depth first
// from the top so that each directory can be listed before its children are visited.
void makeRemovable(const fs::path& dir) {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // is_directory follows links, so links are ruled out separately; otherwise the permissions
        // of a directory outside the tree could change.
        if (it->is_directory(ec) && !it->is_symlink(ec)) makeRemovable(it->path());
    }
}

void makeDirectories(const std::string& full, size_t from) {
    // Starting behind the existing root skips its own parts: for root "/tmp/x" and "a/b" it
    // creates "/tmp/x/a", then "/tmp/x/a/b".
    for (size_t i = from; i <= full.size(); ++i) {
        if (i == full.size() || full[i] == '/') mkdir(full.substr(0, i).c_str(), 0755);
    }
}

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/vesk_test_XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, terminated
    // copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary directory from " + tmpl + ": " +
                                 std::strerror(errno));
    m_path = buf.data();
}

TempDir::~TempDir() {
    // Backwards, so a slot that held A and was pointed to B and then C goes back to B, then to A.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) it->slot.set(it->before.c_str());
    makeRemovable(m_path);
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& rel) const {
    std::string full = m_path + "/" + rel;
    const size_t slash = full.rfind('/');
    if (slash > m_path.size()) makeDirectories(full.substr(0, slash), m_path.size() + 1);
    return full;
}

std::string TempDir::subdir(const std::string& rel) const {
    std::string full = m_path + "/" + rel;
    makeDirectories(full, m_path.size() + 1);
    return full;
}

void TempDir::pointSlot(const Slot& slot, const std::string& value) {
    const char* before = slot.get();
    // Copied before the set call, which may change the text the getter points to. A null value is
    // restored as an empty string.
    m_saved.push_back({slot, before != nullptr ? before : ""});
    slot.set(value.c_str());
}

}  // namespace test
}  // namespace vesk
