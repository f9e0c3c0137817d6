# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads variant: std::thread
# and std::mutex need it). Used by tools/windows/build.sh and tools/windows/deps.sh:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake -DZEP2_WIN_SYSROOT=<dir>
# ZEP2_WIN_SYSROOT holds the static libraries cross-built from Debian's source packages.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_zep2_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_zep2_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_zep2_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_zep2_triple}-windres)
set(CMAKE_AR ${_zep2_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_zep2_triple}-gcc-ranlib-posix CACHE FILEPATH "")

# Try-compiles see the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZEP2_WIN_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${_zep2_triple} ${ZEP2_WIN_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static, so the modules and executables import only system DLLs.
set(_zep2_link "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_zep2_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_zep2_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_zep2_link}")

# pkg-config answers from the sysroot only, with the private libraries static linking needs.
if(ZEP2_WIN_SYSROOT)
    set(ENV{PKG_CONFIG_LIBDIR} "${ZEP2_WIN_SYSROOT}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
    set(PKG_CONFIG_EXECUTABLE "${CMAKE_CURRENT_LIST_DIR}/../../tools/windows/pkg-config-static.sh"
        CACHE FILEPATH "pkg-config for the Windows sysroot")
endif()

# Windows executables (tests, test discovery) run under Wine, in a prefix inside the build folder.
set(ZEP2_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix for running tests")
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../../tools/windows/wine-run.sh;${ZEP2_WINEPREFIX}")
