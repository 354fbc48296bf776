# Included right after project() by the fuzz preset (CMAKE_PROJECT_INCLUDE).
#
# Clang's sanitizer runtime is linked statically into executables only, so a
# shared library built with the sanitizers leaves the runtime's symbols for
# the executable to provide, which our --no-undefined shared libraries refuse.
# Under this preset the shared-library link line ends by allowing them; the
# other presets keep the check.
string(APPEND CMAKE_CXX_CREATE_SHARED_LIBRARY " -Wl,-z,undefs")
string(APPEND CMAKE_C_CREATE_SHARED_LIBRARY " -Wl,-z,undefs")
