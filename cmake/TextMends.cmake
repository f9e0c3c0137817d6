# Exact-text mends of JUCE sources copied at configure time (PatchedPluginClient.cmake,
# PatchedWindowSystem.cmake, PatchedCore.cmake). A mend whose text is no longer in the source stops
# the configuration, so a JUCE update can never silently drop one.
include_guard(GLOBAL)

# Replaces old by new in the text held by the variable text_var; source names the file the text
# came from, for the error.
function(zep2_mend_text text_var source old new)
    string(FIND "${${text_var}}" "${old}" _at)
    if(_at EQUAL -1)
        message(FATAL_ERROR "A mend no longer applies to ${source}: update ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    string(REPLACE "${old}" "${new}" _replaced "${${text_var}}")
    set(${text_var} "${_replaced}" PARENT_SCOPE)
endfunction()

# Writes the mended text to file only when it changed, so that a re-configure rebuilds nothing.
function(zep2_write_mended file text)
    file(WRITE "${file}.new" "${text}")
    file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
endfunction()

# Sets out_var to the folder of the JUCE module whose interface target is module (juce_core).
function(zep2_juce_module_dir module out_var)
    get_target_property(_sources ${module} INTERFACE_SOURCES)
    list(FILTER _sources INCLUDE REGEX "/${module}\\.cpp$")
    list(LENGTH _sources _count)
    if(NOT _count EQUAL 1)
        message(FATAL_ERROR "${module} has no single ${module}.cpp to mend: update ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    get_filename_component(_dir "${_sources}" DIRECTORY)
    set(${out_var} "${_dir}" PARENT_SCOPE)
endfunction()

# Reads the file at path file inside the JUCE module whose interface target is module into
# text_var, and sets source_var to its full path (which a mend's error names).
function(zep2_read_juce_module_file module file text_var source_var)
    zep2_juce_module_dir(${module} _dir)
    file(READ "${_dir}/${file}" _text)
    # Some of JUCE's files end their lines with CR LF; the mends are written with LF.
    string(REPLACE "\r\n" "\n" _text "${_text}")
    set(${text_var} "${_text}" PARENT_SCOPE)
    set(${source_var} "${_dir}/${file}" PARENT_SCOPE)
endfunction()

# Makes every file under the given paths (folders or files of the installed JUCE that a mend
# copies or reads) a dependency of the configuration: an update of the JUCE package then re-runs
# configure, which copies and mends again, instead of leaving an old copy beside newer modules.
function(zep2_track_juce_sources)
    foreach(_path IN LISTS ARGN)
        if(IS_DIRECTORY "${_path}")
            file(GLOB_RECURSE _files LIST_DIRECTORIES false "${_path}/*")
        else()
            set(_files "${_path}")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_files})
    endforeach()
endfunction()

# Compiles the JUCE module from a copy made in the build folder, with some of its files replaced
# by mended text: zep2_use_mended_module(module file text [file text ...]), where module names the
# module's interface target (juce_core), each file is a path inside the module and each text its
# mended content. Every target that links the module gets the copy. The copy keeps timestamps,
# and a mended file is rewritten only when its text changes, so a re-configure does not rebuild
# the module.
function(zep2_use_mended_module module)
    zep2_juce_module_dir(${module} _module_dir)
    zep2_track_juce_sources("${_module_dir}")

    # Each text is an argument of its own (ARGV<n>): C++ text holds semicolons, which split lists.
    math(EXPR _last "${ARGC} - 1")
    set(_excluded)
    foreach(_i RANGE 1 ${_last} 2)
        get_filename_component(_file_name "${ARGV${_i}}" NAME)
        list(APPEND _excluded PATTERN "${_file_name}" EXCLUDE)
    endforeach()

    set(_root "${CMAKE_BINARY_DIR}/patched-juce")
    file(COPY "${_module_dir}" DESTINATION "${_root}" ${_excluded})

    foreach(_i RANGE 1 ${_last} 2)
        math(EXPR _text "${_i} + 1")
        zep2_write_mended("${_root}/${module}/${ARGV${_i}}" "${ARGV${_text}}")
    endforeach()

    set(_unity "${_root}/${module}/${module}.cpp")
    get_target_property(_sources ${module} INTERFACE_SOURCES)
    list(FIND _sources "${_module_dir}/${module}.cpp" _at)
    list(REMOVE_AT _sources ${_at})
    list(INSERT _sources ${_at} "${_unity}")
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${_sources})
    # Like JUCE's own module sources, it is compiled on its own, outside the library's batches.
    set_source_files_properties("${_unity}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
