#pragma once
// The one check for names that arrive from outside (archives, servers, the
// host, data files) and become paths below a directory of the game.

// True when name is a non-empty relative path that stays below the directory
// it is joined to: no leading '/', no ".." component, no empty component, no
// backslash, no control characters.
bool vesk_isSafeRelativeName(const char* name);

// True for an "http://" or "https://" URL without control characters. Server texts that become
// browser pages or download bases pass this check.
bool vesk_isHttpUrl(const char* url);
