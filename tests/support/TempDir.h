#pragma once
// A temporary directory for one test, removed with everything in it when the object goes, also when an
// assertion ended the test early. Directory slots of the code under test that the test pointed somewhere
// through pointSlot() get their earlier value back first, so no later test finds a slot naming a removed
// directory.
//
//   vesk::test::TempDir dir;
//   dir.pointSlot(vesk::test::kResourceSlot, dir.subdir("res"));
//   writeFile(dir.file("res/a/b.dat"), ...);
//
// Not thread-safe; a test's own thread uses it.
#include <string>
#include <vector>

namespace vesk {
namespace test {

class TempDir {
  public:
    // A directory slot of the code under test, reached through that code's own getter and setter.
    struct Slot {
        const char* (*get)() = nullptr;
        void (*set)(const char*) = nullptr;
    };

    // Creates a fresh directory under $TMPDIR (or /tmp); throws std::runtime_error when it cannot, which
    // fails the test.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + rel, with the parent directories of rel created.
    std::string file(const std::string& rel) const;
    // path() + "/" + rel, created as a directory with its parents.
    std::string subdir(const std::string& rel) const;
    // Sets the slot to `value` until this directory is removed; then the slot gets back what it held
    // before this call. Slots pointed more than once are restored in reverse order.
    void pointSlot(const Slot& slot, const std::string& value);

  private:
    struct SavedSlot {
        Slot slot = {};
        std::string before = {};
    };
    std::string m_path = {};
    std::vector<SavedSlot> m_saved = {};
};

}  // namespace test
}  // namespace vesk
