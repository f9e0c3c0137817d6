# The VST3 wrapper is compiled from a copy of JUCE's plug-in client module, made here at
# configure time, with five mends of our own applied (numbered below):
# - JUCE 7.0.5's VST3 client trusts the private-data size stored at the end of a state block: a
#   damaged size makes it read outside the block and crash the host.
# - Its channel mapping (juce_VST3Common.h, which the wrapper includes) copies each bus's map,
#   a std::vector, for every block: an allocation on the audio thread.
# - JUCE stays up only while a component, a view or a factory call holds it, but the processor
#   belongs to the object the component shares with the connected controller: a host that
#   releases the component first and terminates the controller later shuts JUCE down (its message
#   queue closed, its message thread stopped) while the processor and its threads still run.
# Configuration stops if a mend no longer applies to this JUCE.

include(${CMAKE_CURRENT_LIST_DIR}/TextMends.cmake)

get_target_property(_zep2_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(GET _zep2_client_sources 0 _zep2_vst3_entry)
get_filename_component(_zep2_client_dir "${_zep2_vst3_entry}" DIRECTORY)

zep2_track_juce_sources("${_zep2_client_dir}"
                        "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")

set(_zep2_patched_root "${CMAKE_BINARY_DIR}/patched-juce")
# The copy keeps timestamps, and the patched wrapper is rewritten only when its text changes, so
# a re-configure does not rebuild the wrapper.
file(COPY "${_zep2_client_dir}" DESTINATION "${_zep2_patched_root}"
    PATTERN "juce_VST3_Wrapper.cpp" EXCLUDE)
set(_zep2_wrapper "${_zep2_patched_root}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(_zep2_source "${_zep2_client_dir}/VST3/juce_VST3_Wrapper.cpp")
file(READ "${_zep2_source}" _zep2_text)


# 1. The stored size counts only when the private section, its size field, its marker and the
#    leading zero word fit in the block; otherwise the whole block goes to the processor.
zep2_mend_text(_zep2_text "${_zep2_source}"
"                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);"
"                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                const auto overhead = (uint64) jucePrivDataIdentifierSize + 2 * sizeof (uint64);

                if (size >= overhead && privateDataSize <= size - overhead)
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }")

# 2. The private record itself is read through the bounded tree validator.
zep2_mend_text(_zep2_text "${_zep2_source}"
"                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));"
"                auto privateData = ZaVoz::ValueTreeValidator::readBinaryTree (data, static_cast<size_t> (sizeInBytes));")

zep2_mend_text(_zep2_text "${_zep2_source}"
"#include \"../utility/juce_IncludeModuleHeaders.h\""
"#include \"../utility/juce_IncludeModuleHeaders.h\"
#include \"impulses/ValueTreeValidator.h\"")

# 3. The wrapper takes its channel mapping from our copy below.
zep2_mend_text(_zep2_text "${_zep2_source}"
"#include <juce_audio_processors/format_types/juce_VST3Common.h>"
"#include \"../../juce_audio_processors/format_types/juce_VST3Common.h\"")

# 4. The shared processor object holds JUCE and, on Linux, JUCE's message thread itself, declared
#    before the processor: they go only once the processor (and every thread it owns) is gone.
zep2_mend_text(_zep2_text "${_zep2_source}"
"    std::atomic<int> refCount { 0 };
    std::unique_ptr<AudioProcessor> audioProcessor;
"
"    std::atomic<int> refCount { 0 };

    ScopedJuceInitialiser_GUI libraryInitialiser;
   #if JUCE_LINUX || JUCE_BSD
    SharedResourcePointer<MessageThread> messageThread;
   #endif

    std::unique_ptr<AudioProcessor> audioProcessor;
")

zep2_write_mended("${_zep2_wrapper}" "${_zep2_text}")

# 5. The input mapping of each bus is read in place, not copied, on every block.
set(_zep2_common "${_zep2_patched_root}/juce_audio_processors/format_types/juce_VST3Common.h")
set(_zep2_source "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
file(READ "${_zep2_source}" _zep2_text)
zep2_mend_text(_zep2_text "${_zep2_source}"
"            const auto mapping = map[busIndex];"
"            const auto& mapping = map[busIndex];")
zep2_write_mended("${_zep2_common}" "${_zep2_text}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES
    "${_zep2_patched_root}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
