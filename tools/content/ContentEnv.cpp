/*
 * Fills the library's path slots through JNILib; useResourceDirectory() also resets the archive
 * slot, so call it before useObbFile().
 */
#include "tools/content/ContentEnv.h"

#include "engine/host/JNILib.h"

namespace vesk {
namespace content {

void useResourceDirectory(const std::string& dir) {
    JNILib::setResourcePath(dir.c_str());
    JNILib::setCachePath("");
    JNILib::setSavePath("");
    JNILib::setObbPath("", "");
}

void useObbFile(const std::string& path) {
    JNILib::setObbPath(path.c_str(), "");
}

}  // namespace content
}  // namespace vesk
