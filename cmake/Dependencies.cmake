# Libraries from Debian's packages that JUCE (Debian leaves its bundled codecs out) and our own
# layers (resampler, MP3 decoding) link against.
pkg_check_modules(ZEP2_SYSLIBS REQUIRED IMPORTED_TARGET
    libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib freetype2 fontconfig soxr libmpg123)
