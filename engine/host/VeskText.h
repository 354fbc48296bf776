#pragma once
// Small text helpers: lines out of a memory buffer, URI query values and
// version comparison.
#include <string>

// One line from *cursor (at most size - 1 characters, the line feed kept and
// ending the line, a NUL ending the text); advances *cursor and *remaining.
// Null when there is nothing to read or no room.
char* vesk_memory_fgets(char** cursor, int* remaining, char* buf, int size);
// The text after key (e.g. "cnt_id=") up to the next '&' or the end: 1 when
// found, 0 for a null uri or key or a missing key (out unchanged).
int vesk_uri_get_query(const char* uri, const char* key, std::string& out);
// strverscmp order: < 0, 0 or > 0. 0 also when either text is null.
int vesk_version_compare(const char* a, const char* b);
