/*
 * Finds entries by name in a zip archive and returns their contents as heap blocks. Each lookup
 * goes through open, which does its work once, and then moves the single current entry of m_zip,
 * which loadFile unzips straight away. The subclasses only supply the path and password.
 */
#include "qelc/ZipFile.h"

#include "engine/host/JNILib.h"
#include "engine/host/VeskDeployment.h"
#include "qelc/QelcHeap.h"

namespace qelc {

ZipFileInterface::~ZipFileInterface() {
    m_zip.closeFile();
}

bool ZipFileInterface::open() {
    if (m_opened) return true;
    const char* path = getZipPath();
    if (!path || !path[0]) return false;
    // A failed open leaves the flag false, so the next lookup tries again.
    m_opened = m_zip.openFile(path);
    return m_opened;
}

void* ZipFileInterface::loadFile(const char* name, int* len) {
    if (len) *len = 0;
    if (!name || !open() || !m_zip.searchFile(name)) return nullptr;
    const int size = m_zip.getCurrentSize();
    // An unusable entry reports -1, which must not reach the allocation.
    if (size < 0) return nullptr;
    void* buffer = qelc_malloc(size, name);
    if (!buffer) return nullptr;
    if (!m_zip.unzip(buffer, getZipPassword())) {
        qelc_free(buffer);
        return nullptr;
    }
    if (len) *len = size;
    return buffer;
}

bool ZipFileInterface::isExistFile(const char* name) {
    return name && open() && m_zip.searchFile(name);
}

ZipFile::ZipFile(const char* path, const char* password)
    : m_path(path ? path : ""), m_password(password ? password : "") {}

const char* ZipFile::getZipPath() {
    return m_path.empty() ? nullptr : m_path.c_str();
}

const char* ZipFile::getZipPassword() {
    return m_password.empty() ? nullptr : m_password.c_str();
}

ObbFile::ObbFile() : m_password(vesk::deployment::archivePassword()) {}

ObbFile::~ObbFile() {
    // The password does not outlive the accessor in readable memory.
    for (char& c : m_password) c = '\0';
}

const char* ObbFile::getZipPath() {
    // Asked for at each attempt to open, so a path that the host supplies later is still picked
    // up.
    const char* path = JNILib::getObbMainPath();
    return path && path[0] ? path : nullptr;
}

const char* ObbFile::getZipPassword() {
    return m_password.empty() ? nullptr : m_password.c_str();
}

}  // namespace qelc
