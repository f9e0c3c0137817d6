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
