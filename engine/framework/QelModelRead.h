#pragma once
// What the model and motion readers share: counts checked against the bytes
// left in the cursor's buffer and names read into terminated arrays. File and
// caller values become ints through qelc_truncToInt (qelc/QelcNumeric.h).
//
// Threads: rendering thread only (the byte cursor is process-wide).
#include <functional>
#include <vector>

namespace qelmodel {

// A count read from the cursor; -1 when it is negative or when that many
// records of at least minRecordBytes each cannot fit in the bytes left.
int readCount(int minRecordBytes, int size);
// A 1-byte length and the bytes, as a terminated array.
std::vector<char> readName();
// A terminated copy of text (empty for null).
std::vector<char> copyName(const char* text);
// The whole file through the general file loader, handed to parse; false
// when it cannot be read or parse refuses it.
bool parseWholeFile(const char* path, const std::function<bool(const unsigned char*, int)>& parse);

}  // namespace qelmodel
