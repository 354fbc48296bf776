#pragma once
// Paths and file loading: named files from the cache, resource and save
// directories and the expansion archive, whole-file reads and atomic writes in
// the save directory, and the sound-file lookup. Every buffer comes from the
// engine heap and belongs to the caller. Names are checked with
// vesk_isSafeRelativeName; an unsafe name loads nothing.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/host/VeskSafeName.h"

struct bytearray {
    unsigned char* data = nullptr;
    int size = 0;
    unsigned char owned = 0;

    // n bytes from the engine heap; size 0 when the allocation failed.
    void new_byte(int n);
    void free();
};

struct intarray {
    int* data = nullptr;
    int count = 0;

    void new_int(int n);
    void free();
};

// "%s/%s" of a directory and a name into out; returns out's text. An unsafe
// name or a directory the host never set gives the empty text.
const char* vesk_makeResourcePath(std::string& out, const char* name);
const char* vesk_makeCachePath(std::string& out, const char* name);
const char* vesk_makeSavePath(std::string& out, const char* name);
// The same into a caller buffer of the given size; false (buffer emptied)
// when the path is refused or does not fit.
extern "C" bool vesk_makeResourcePath(char* buffer, size_t size, const char* name);
extern "C" bool vesk_makeCachePath(char* buffer, size_t size, const char* name);
extern "C" bool vesk_makeSavePath(char* buffer, size_t size, const char* name);

const char* vesk_getResourcePath();
const char* vesk_getCachePath();
const char* vesk_getSavePath();
const char* NSHomeDirectory();

// Maps the file and copies it whole (offset and length 0), from offset to the
// end (length 0) or length bytes from offset into a block of heap heapId.
// *len = bytes copied. Null when the file cannot be opened, is empty, or the
// range does not lie inside it.
void* vesk_file_simpleLoad(int heapId, const char* path, int* len, int offset = 0, int length = 0);
// The first of cache, resource, save directory and expansion archive (each
// when its flag is set and, for a directory, when the host set it) that has
// the name.
void* vesk_try_loadFile(const char* name, int* len, int offset, int length, bool useCache, bool useResource,
                        bool useSave, bool useObb);
// The entry of the expansion archive, whole or the range [offset, offset +
// length) (length 0 or less: to the end). Null and *len = 0 when the entry is
// missing or the range does not lie inside it.
void* vesk_obbLoadFile(const char* name, int* len, int offset = 0, int length = 0);

// len in: bytes to read (0 = whole file); out: bytes read.
void* loadFileNS(const char* name, int& len);
void* loadFileNS(const char* name, int offset, int& len);
bytearray loadFile(const char* name, const char* tag = nullptr);
bytearray loadFile(const char* name, int offset, int length, const char* tag = nullptr);

// Whole files of the save directory. Null when missing or empty.
void* loadSaveFileNS(const char* name, int& len);
bytearray loadSaveFile(const char* name);
bytearray loadReplayDataFile(const char* name);
void freeBuffer(void* p);

bool vesk_file_isExist(const char* path);
bool vesk_try_isExistFile(const char* name, bool useCache, bool useResource, bool useSave, bool useObb,
                          std::string* foundPath = nullptr);
bool vesk_obbIsExistFile(const char* name);
bool isFileExistOnLibrary(const char* name);
bool isReplayDataFileExist(const char* name);

// Writes the file of the save directory through a temporary file that is
// flushed and renamed over it. False on any failure; the old file stays whole.
bool saveSaveFileNS(const char* name, const void* data, int len);
bool saveFileToLibrary(const char* name, const void* data, int len);
// The same for any full path.
bool vesk_file_writeAtomic(const char* path, const void* data, int len);

// A plain sound file (resource directory, then the archive) or the entry of
// the same name in "<resource>/<name>.zip" with the archive password.
bool vesk_try_isExistFileSound(const char* name);
void* vesk_try_loadFileSound(const char* name, int* len);

// Unused by the game; kept with the module.
bool vesk_file_delete(const char* path);
bool vesk_getFilelistInDir(const char* dir, std::vector<std::string>& list);
