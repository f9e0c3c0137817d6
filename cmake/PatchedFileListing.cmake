# Linux: JUCE's folder listing is compiled from a copy of its juce_core module, made at configure
# time, with one mend of our own applied to juce_linux_CommonFile.cpp.
# JUCE 7.0.5 turns each entry's name into a String by sizing the string from the decoded UTF-8
# and then copying the raw bytes. A name that is not well-formed UTF-8 (an overlong form such as
# C0 80, which decodes to a terminator) is longer than its decoded size, and the copy overruns
# the heap. Such names come out of archives and other systems into folders the user controls
# (presets, impulses, the file tree), and every listing (DirectoryIterator,
# RangedDirectoryIterator, findChildFiles, the file tree's listing) goes through this one place.
# Here an entry whose name is not well-formed UTF-8 is skipped: no String can name that file
# faithfully, so nothing could open, show or delete it correctly anyway.
# Configuration stops if the mend no longer applies to this JUCE.

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/TextMends.cmake)

set(_zep2_core_file "native/juce_linux_CommonFile.cpp")
zep2_read_juce_module_file(juce_core "${_zep2_core_file}" _zep2_core_text _zep2_core_source)

# 1. The project's checker for well-formed UTF-8, the only text whose decoded size equals its
#    byte count (inside JUCE's namespace: the header includes nothing).
zep2_mend_text(_zep2_core_text "${_zep2_core_source}"
"//==============================================================================
class DirectoryIterator::NativeIterator::Pimpl
{"
"//==============================================================================
#include \"${PROJECT_SOURCE_DIR}/impulses/WellFormedUtf8.h\"

class DirectoryIterator::NativeIterator::Pimpl
{")

# 2. The listing skips names that are not well-formed.
zep2_mend_text(_zep2_core_text "${_zep2_core_source}"
"                if (fnmatch (wildcardUTF8, de->d_name, FNM_CASEFOLD) == 0)"
"                if (fnmatch (wildcardUTF8, de->d_name, FNM_CASEFOLD) == 0 && ZaVoz::isWellFormedUtf8 (de->d_name))")

zep2_use_mended_module(juce_core "${_zep2_core_file}" "${_zep2_core_text}")
