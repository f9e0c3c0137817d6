# Embeds data files from resources/ into a target as byte arrays.
#
#   zep2_embed_resource (<target> <file> <symbol>)
#
# generates, at build time and again whenever the file changes, a .cpp that defines in namespace
# ZEP2Resources
#   extern const unsigned char <symbol>[];  // the file's bytes, unchanged
#   extern const int <symbol>Size;          // their count
# and adds it to the target. Declare the two where they are used.

if(CMAKE_SCRIPT_MODE_FILE)
    # Script mode, run by the build: cmake -DINPUT=<file> -DOUTPUT=<cpp> -DSYMBOL=<name> -P Resources.cmake
    file(READ "${INPUT}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    if(size EQUAL 0)
        set(bytes "0")   # C++ has no empty arrays; the size says 0
    else()
        string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n" hex "${hex}")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    endif()
    file(WRITE "${OUTPUT}.tmp"
        "// Generated from ${INPUT} by cmake/Resources.cmake; do not edit.\n"
        "namespace ZEP2Resources\n{\n"
        "extern const unsigned char ${SYMBOL}[];\n"
        "extern const int ${SYMBOL}Size;\n"
        "const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
        "const int ${SYMBOL}Size = ${size};\n"
        "}\n")
    file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
    return()
endif()

set(ZEP2_RESOURCES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(zep2_embed_resource target file symbol)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
    add_custom_command(OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${output} -DSYMBOL=${symbol}
                -P "${ZEP2_RESOURCES_SCRIPT}"
        DEPENDS "${file}" "${ZEP2_RESOURCES_SCRIPT}"
        COMMENT "Embedding ${file}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
    # Plain byte arrays, kept out of the target's source batches.
    set_source_files_properties("${output}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
