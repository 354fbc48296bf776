# Cross-build for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu against Debian's arm64 packages
# (multiarch: headers in /usr/include/aarch64-linux-gnu, libraries in /usr/lib/aarch64-linux-gnu). Programs
# of the build (tests, tools, fixture writers, test discovery) run under qemu-user with the arm64 sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(VESK_QEMU_AARCH64 qemu-aarch64 REQUIRED)
# The root qemu-user looks up the dynamic linker and libraries under. The arm64 packages bring their own C
# library (libc6:arm64) into the multiarch directories of /; its dynamic linker must come from the same
# build: with the dynamic linker of another glibc build (the cross toolchain's in /usr/aarch64-linux-gnu),
# programs that start threads hang. Without libc6:arm64, the cross toolchain's sysroot.
if(EXISTS /lib/ld-linux-aarch64.so.1)
  set(_vesk_sysroot /)
else()
  set(_vesk_sysroot /usr/aarch64-linux-gnu)
endif()
set(VESK_AARCH64_SYSROOT "${_vesk_sysroot}" CACHE PATH "Root that qemu-user loads arm64 libraries from")
set(CMAKE_CROSSCOMPILING_EMULATOR "${VESK_QEMU_AARCH64};-L;${VESK_AARCH64_SYSROOT}")

# pkg-config answers with the arm64 packages only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Libraries and headers come from the arm64 packages, programs (javac, oggdec, readelf) from this machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The Java classes of the reference host are compiled by this machine's JDK (Debian's OpenJDK 17 of this
# machine's architecture, else the one on the PATH); the arm64 JDK gives jni.h and libjvm.so (CMakeLists.txt
# picks it by CMAKE_SYSTEM_PROCESSOR).
set(_vesk_build_jdk "")
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(_vesk_build_jdk /usr/lib/jvm/java-17-openjdk-amd64/bin)
endif()
foreach(_vesk_tool java javac jar)
  string(TOUPPER "${_vesk_tool}" _vesk_tool_upper)
  if(NOT Java_${_vesk_tool_upper}_EXECUTABLE)
    find_program(Java_${_vesk_tool_upper}_EXECUTABLE ${_vesk_tool} HINTS ${_vesk_build_jdk} NO_CMAKE_PATH
      NO_CMAKE_ENVIRONMENT_PATH NO_CMAKE_SYSTEM_PATH)
  endif()
endforeach()
