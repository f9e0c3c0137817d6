# Exact-text mends of JUCE sources copied at configure time (PatchedPluginClient.cmake,
# PatchedWindowSystem.cmake). A mend whose text is no longer in the source stops the configuration,
# so a JUCE update can never silently drop one.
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
    set(${text_var} "${_text}" PARENT_SCOPE)
    set(${source_var} "${_dir}/${file}" PARENT_SCOPE)
endfunction()

# Compiles the JUCE module from a copy made in the build folder, with one of its files replaced
# by mended text: module names the module's interface target (juce_core), file the file's path
# inside the module, text its mended content. Every target that links the module gets the copy.
# The copy keeps timestamps, and the mended file is rewritten only when its text changes, so a
# re-configure does not rebuild the module.
function(zep2_use_mended_module module file text)
    zep2_juce_module_dir(${module} _module_dir)
    get_filename_component(_file_name "${file}" NAME)

    set(_root "${CMAKE_BINARY_DIR}/patched-juce")
    file(COPY "${_module_dir}" DESTINATION "${_root}" PATTERN "${_file_name}" EXCLUDE)
    zep2_write_mended("${_root}/${module}/${file}" "${text}")

    set(_unity "${_root}/${module}/${module}.cpp")
    get_target_property(_sources ${module} INTERFACE_SOURCES)
    list(FIND _sources "${_module_dir}/${module}.cpp" _at)
    list(REMOVE_AT _sources ${_at})
    list(INSERT _sources ${_at} "${_unity}")
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${_sources})
    # Like JUCE's own module sources, it is compiled on its own, outside the library's batches.
    set_source_files_properties("${_unity}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
