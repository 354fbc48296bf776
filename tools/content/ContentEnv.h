#pragma once
// Points the library's path store at one directory, so that its loaders find
// a file given on the command line by its bare name. The other directory
// slots and the expansion archive are cleared.
#include <string>

namespace vesk {
namespace content {

void useResourceDirectory(const std::string& dir);
// The expansion archive the loaders look in (empty: none).
void useObbFile(const std::string& path);

}  // namespace content
}  // namespace vesk
