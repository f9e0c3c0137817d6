# Libraries from Debian's packages that JUCE (Debian leaves its bundled codecs out) and our own
# layers (resampler, MP3 decoding) link against.
set(ZEP2_FONT_LIBS freetype2 fontconfig)
if(WIN32)
    set(ZEP2_FONT_LIBS)   # Windows renders text through the system, not FreeType
endif()
pkg_check_modules(ZEP2_SYSLIBS REQUIRED IMPORTED_TARGET
    libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib ${ZEP2_FONT_LIBS} soxr libmpg123)

# The update check's https request: JUCE reaches the web through libcurl on Linux (and through
# WinINet, one of JUCE's own Windows libraries, in the Windows modules). JUCE's CMake does not
# link it.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules(ZEP2_CURL REQUIRED IMPORTED_TARGET libcurl)
endif()
