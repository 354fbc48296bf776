#pragma once
// Extracts the first entry of an archive into the resource directory.

class kpUnzipCpp {
  public:
    // False when the archive cannot be read, its entry does not read back
    // whole, its name is not a safe relative name, or the write fails.
    static bool Unzip(const char* zipPath, const char* password);
};
