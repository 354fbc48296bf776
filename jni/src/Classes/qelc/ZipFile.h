#pragma once
// Archive accessors: a zip file opened on the first lookup and kept open while
// the accessor lives. ZipFile names its own path and password; ObbFile is the
// host's expansion file with the deployment's archive password.
#include <string>

#include "qelc/ZipDeflate.h"

namespace qelc {

class ZipFileInterface {
  public:
    ZipFileInterface() = default;
    virtual ~ZipFileInterface();
    ZipFileInterface(const ZipFileInterface&) = delete;
    ZipFileInterface& operator=(const ZipFileInterface&) = delete;

    virtual const char* getZipPath() = 0;
    // Null means no password.
    virtual const char* getZipPassword() { return nullptr; }

    // The whole entry in a qelc_malloc block owned by the caller, *len = its
    // size; null (and *len = 0) when the archive or entry is missing or the
    // entry does not read back whole and intact.
    void* loadFile(const char* name, int* len);
    bool isExistFile(const char* name);

  protected:
    bool open();

    ZipDeflate m_zip;
    bool m_opened = false;
};

class ZipFile : public ZipFileInterface {
  public:
    ZipFile(const char* path, const char* password);
    const char* getZipPath() override;
    const char* getZipPassword() override;

  private:
    std::string m_path;
    std::string m_password;
};

class ObbFile : public ZipFileInterface {
  public:
    ObbFile();
    ~ObbFile() override;
    const char* getZipPath() override;
    const char* getZipPassword() override;

  private:
    std::string m_password;
};

}  // namespace qelc
