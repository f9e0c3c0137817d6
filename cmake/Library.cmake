# The one static library: every subsystem plus the JUCE modules, compiled once. JUCE's plug-in
# helper makes this "shared code" target; the VST3 and VST2 wrappers, the tools, the tests and
# the benchmarks all link it.

# The VST2 client builds against our own description of the VST2 binary interface.
juce_set_vst2_sdk_path(${PROJECT_SOURCE_DIR}/processor/vst2)

juce_add_plugin(zep2
    PRODUCT_NAME "ZEP2 Processor"
    COMPANY_NAME "Velmora"
    PLUGIN_MANUFACTURER_CODE VeLm
    PLUGIN_CODE Zavi
    VERSION 1.0.0
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    VST2_CATEGORY kPlugCategRoomFx
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS VST3 VST)

file(GLOB_RECURSE ZEP2_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/processor/*.cpp
    ${PROJECT_SOURCE_DIR}/engine/*.cpp
    ${PROJECT_SOURCE_DIR}/impulses/*.cpp
    ${PROJECT_SOURCE_DIR}/ui/*.cpp)
target_sources(zep2 PRIVATE ${ZEP2_SOURCES})

# Our sources compile in batches: parsing JUCE's module headers once per batch instead of once
# per file takes most of the time off a clean build, on both platforms. JUCE's own module
# sources are compiled one by one, as JUCE configures them.
set_target_properties(zep2 PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
file(GLOB ZEP2_JUCE_MODULE_SOURCES ${JUCE_MODULES_DIR}/*/*.cpp ${JUCE_MODULES_DIR}/*/*.mm)
set_source_files_properties(${ZEP2_JUCE_MODULE_SOURCES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# Data files from resources/ compiled in as byte arrays.
include(${PROJECT_SOURCE_DIR}/cmake/Resources.cmake)
zep2_embed_resource(zep2 ${PROJECT_SOURCE_DIR}/resources/StandardSkin.xml standardSkinXml)
zep2_embed_resource(zep2 ${PROJECT_SOURCE_DIR}/resources/BuiltInImpulse.tovan3 builtInImpulseData)
# Button symbols: small hand-written SVGs, black on transparent (the buttons recolour them).
zep2_embed_resource(zep2 ${PROJECT_SOURCE_DIR}/resources/symbols/OptionsSymbol.svg optionsSymbolSvg)
zep2_embed_resource(zep2 ${PROJECT_SOURCE_DIR}/resources/symbols/AuxSendSymbol.svg auxSendSymbolSvg)
zep2_embed_resource(zep2 ${PROJECT_SOURCE_DIR}/resources/symbols/RefreshSymbol.svg refreshSymbolSvg)
zep2_embed_resource(zep2 ${PROJECT_SOURCE_DIR}/resources/symbols/AnalyzerSymbol.svg analyzerSymbolSvg)
# The maker's logo and the product picture of the editor's header: hand-written SVGs.
zep2_embed_resource(zep2 ${PROJECT_SOURCE_DIR}/resources/VelmoraLogo.svg velmoraLogoSvg)
zep2_embed_resource(zep2 ${PROJECT_SOURCE_DIR}/resources/ProductPicture.svg productPictureSvg)
foreach(thumb 2 3 4)
    zep2_embed_resource(zep2 ${PROJECT_SOURCE_DIR}/resources/FaderThumb${thumb}.png faderThumb${thumb}Png)
endforeach()

target_include_directories(zep2 PUBLIC ${PROJECT_SOURCE_DIR})

# JUCE configuration is public so that every consumer sees the same module headers.
target_compile_definitions(zep2 PUBLIC
    JUCE_WEB_BROWSER=0
    $<IF:$<PLATFORM_ID:Linux>,JUCE_USE_CURL=1,JUCE_USE_CURL=0>
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_link_libraries(zep2
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_basics
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_cryptography
        juce::juce_data_structures
        juce::juce_events
        juce::juce_core
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::ZEP2_SYSLIBS)

# The update check is the one web request: libcurl on Linux (cmake/Dependencies.cmake).
# (JUCE's curl code reads one value through a call newer libcurl marks deprecated.)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_libraries(zep2 PRIVATE PkgConfig::ZEP2_CURL)
    set_property(SOURCE ${CMAKE_BINARY_DIR}/patched-juce/juce_core/juce_core.cpp APPEND PROPERTY
        COMPILE_OPTIONS -Wno-deprecated-declarations)
endif()

# The product uses none of JUCE's DSP module; the benchmarks compare against its convolution.
if(ZEP2_BENCH)
    target_link_libraries(zep2 PRIVATE juce::juce_dsp)
endif()

# Consumers outside the plug-in wrappers (tests, tools, benchmarks) need the module headers too.
target_include_directories(zep2 INTERFACE $<TARGET_PROPERTY:zep2,INCLUDE_DIRECTORIES>)

# VST2 hosts list modules by file name: "ZEP2 Processor.so", not "libZEP2 Processor.so".
set_target_properties(zep2_VST PROPERTIES PREFIX "")

# A module must be unloadable: a host that rescans or reloads it must get fresh code and statics.
# JUCE's juce_add_plugin already compiles the shared code and both wrappers with hidden visibility
# (inlines included); here GCC's unique symbols (STB_GNU_UNIQUE, which make glibc keep a library
# mapped for good) become ordinary weak ones. The standard library's templates keep default
# visibility whatever the flags say, so on Linux each module's link also limits its dynamic symbol
# table to its entry points. (The Windows modules export only what JUCE's clients mark dllexport.)
if(NOT WIN32)
    foreach(_zep2_target zep2 zep2_VST3 zep2_VST)
        target_compile_options(${_zep2_target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
    endforeach()

endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(_zep2_vst3_map ${PROJECT_SOURCE_DIR}/cmake/exports/vst3-linux.map)
    set(_zep2_vst2_map ${PROJECT_SOURCE_DIR}/cmake/exports/vst2-linux.map)
    target_link_options(zep2_VST3 PRIVATE "LINKER:--version-script=${_zep2_vst3_map}")
    target_link_options(zep2_VST PRIVATE "LINKER:--version-script=${_zep2_vst2_map}")
    set_property(TARGET zep2_VST3 APPEND PROPERTY LINK_DEPENDS ${_zep2_vst3_map})
    set_property(TARGET zep2_VST APPEND PROPERTY LINK_DEPENDS ${_zep2_vst2_map})
endif()
