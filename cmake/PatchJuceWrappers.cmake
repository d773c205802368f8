# Faults of the format wrappers in JUCE 7.0.5 that this build fixes, each by a small patch in cmake/patches:
#
# - vst3-private-data-size.patch: JuceVST3Component::setStateInformation trusts the private-data size
#   that the wrapper stores at the end of every state chunk. A damaged chunk from a host session makes it
#   hand the processor a length far beyond the chunk, so the plug-in reads outside it and takes the host
#   down; it also compares the chunk's last bytes as a UTF-8 string, which can read past the end. The
#   patch checks both on the raw bytes and ignores a chunk whose stored size does not fit, like any
#   other unreadable state.
# - vst3-channel-mapping-copy.patch: the VST3 wrapper's buffer mapping copies each bus's channel mapping,
#   and with it a heap-allocated list, on every process call. The patch takes it by reference; the
#   wrapper includes the build's patched copy of that framework header.
# - lv2-state-byte-count.patch: the LV2 wrapper restores its state from "<byte count>.<Base64>" text in
#   the host's session and allocates whatever the count says; a damaged count throws out of the
#   plug-in's state callback into the host. The patch ignores a count the text cannot hold.
# - lv2-metadata.patch: the Turtle that the LV2 wrapper writes into the bundle at build time fails the
#   LV2 schemas (lv2_validate), which strict hosts and LV2 tools read; URIs, parameters, ranges, presets
#   and the state format stay as they were. The plug-in is also typed doap:Project, the only subject
#   doap:maintainer and doap:release are defined for. Parameters lose lv2:portProperty (enumeration,
#   toggled), which is defined for ports only; their scale points still name every step. The factory
#   presets' program key is declared (a labelled property with range xsd:int). The editor's description
#   no longer lists the feature ui:noUserResize as extension data, nor the extension data opts:interface
#   as a feature. Scale points are written in the parameter's own units rather than normalised (0, 1/3,
#   2/3, 1 for a 0 to 3 choice), so hosts label and set the right step. An empty maintainer address is
#   left out instead of written as "<>", which names the description file itself.
# - lv2-bypass-port.patch: the LV2 wrapper set the bypass parameter from the host's enabled port on
#   every block. Each set notified the wrapper's own listener, so every block sent the host and its UI
#   a patch:Set of an unchanged BYPASS, and a bypass switched on from the editor, the host's parameter
#   or a restored session was switched off again at the next block. The port now moves the parameter
#   only when the port's value changes.
#
# - standalone-prepare-off-the-audio-thread.patch: the standalone holder hands the processor to its player
#   while the audio device already runs, and the player prepares it under the lock that its audio callback
#   takes, so the device's thread waited for the whole preparation: about 120 missed JACK periods at
#   48 kHz and 128 frames when the app started, about 560 (0.75 s) at 96 kHz. The holder now leaves the
#   device's callbacks while it hands the processor over, and the player prepares it as it rejoins.
#
# Each wrapper target compiles its wrapper from a copy in the build directory with the patches applied,
# and the standalone app includes a patched copy of the window header; nothing else in the framework
# changes. Drop a patch once the framework carries an equivalent fix.
find_program(KESTRION_PATCH_PROGRAM patch)
if(NOT KESTRION_PATCH_PROGRAM)
    message(FATAL_ERROR "The program 'patch' is needed to build the plug-in wrappers (Debian package: patch)")
endif()

set(kestrion_patched_client ${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client)

# kestrion_patched_copies(<name> FILES <copy>=<original>... PATCHES <patch>...)
# Copies framework files (<modules> stands for the modules folder) into the build's patched client folder,
# with the patches applied; the copies are written only when their content changes, so a re-configure
# does not rebuild what includes them.
function(kestrion_patched_copies name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES;PATCHES")
    set(staging ${CMAKE_BINARY_DIR}/juce-patched/staging-${name})
    file(REMOVE_RECURSE ${staging})
    set(copies "")
    foreach(entry IN LISTS arg_FILES)
        string(REPLACE "=" ";" entry "${entry}")
        list(GET entry 0 copy)
        list(GET entry 1 original)
        string(REPLACE "<modules>" "${JUCE_MODULES_DIR}" original "${original}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
        # The framework's files end their lines with CR LF; the patches are written against plain LF.
        file(READ "${original}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE ${staging}/${copy} "${text}")
        list(APPEND copies ${copy})
    endforeach()

    foreach(patch IN LISTS arg_PATCHES)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch})
        execute_process(
            COMMAND ${KESTRION_PATCH_PROGRAM} --batch --forward --quiet -p1 -d ${staging} -i ${patch}
            RESULT_VARIABLE failed
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(failed)
            message(FATAL_ERROR "${patch} does not apply to the framework in ${JUCE_MODULES_DIR}:\n${output}")
        endif()
    endforeach()

    foreach(copy IN LISTS copies)
        configure_file(${staging}/${copy} ${kestrion_patched_client}/${copy} COPYONLY)
    endforeach()
    file(REMOVE_RECURSE ${staging})

    # Client files include their module's utility files by relative path. They get one-line forwards to the
    # originals, not copies: the module's own headers include the originals, and a compiler that tells a
    # copy from its original under #pragma once (clang does) would define their contents twice.
    file(GLOB utility_files RELATIVE "${JUCE_MODULES_DIR}/juce_audio_plugin_client/utility"
        "${JUCE_MODULES_DIR}/juce_audio_plugin_client/utility/*")
    foreach(utility_file IN LISTS utility_files)
        set(forward "#include <juce_audio_plugin_client/utility/${utility_file}>\n")
        file(CONFIGURE OUTPUT ${kestrion_patched_client}/utility/${utility_file} CONTENT "${forward}" @ONLY)
    endforeach()
endfunction()

# kestrion_patch_wrapper(<format> FILES <copy>=<original>... PATCHES <patch>...)
# Patched copies of the files, and the format's wrapper library pointed at a copy of its unit.
function(kestrion_patch_wrapper format)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES;PATCHES")
    set(wrapper_library juce_audio_plugin_client_${format})
    set(unit_name juce_audio_plugin_client_${format}.cpp)

    get_target_property(sources ${wrapper_library} INTERFACE_SOURCES)
    set(unit "")
    foreach(source IN LISTS sources)
        if(source MATCHES "/${unit_name}$")
            set(unit "${source}")
        endif()
    endforeach()
    if(NOT unit)
        message(FATAL_ERROR "JUCE's ${format} wrapper unit was not found among the sources of ${wrapper_library}")
    endif()

    kestrion_patched_copies(${format} FILES ${arg_FILES} PATCHES ${arg_PATCHES})
    configure_file("${unit}" ${kestrion_patched_client}/${unit_name} COPYONLY)

    list(TRANSFORM sources REPLACE "^.*/${unit_name}$" "${kestrion_patched_client}/${unit_name}")
    set_property(TARGET ${wrapper_library} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

kestrion_patch_wrapper(VST3
    FILES
        "VST3/juce_VST3_Wrapper.cpp=<modules>/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp"
        "VST3/juce_VST3Common.h=<modules>/juce_audio_processors/format_types/juce_VST3Common.h"
    PATCHES
        ${CMAKE_SOURCE_DIR}/cmake/patches/vst3-private-data-size.patch
        ${CMAKE_SOURCE_DIR}/cmake/patches/vst3-channel-mapping-copy.patch)

kestrion_patch_wrapper(LV2
    FILES
        "LV2/juce_LV2_Client.cpp=<modules>/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp"
    PATCHES
        ${CMAKE_SOURCE_DIR}/cmake/patches/lv2-state-byte-count.patch
        ${CMAKE_SOURCE_DIR}/cmake/patches/lv2-metadata.patch
        ${CMAKE_SOURCE_DIR}/cmake/patches/lv2-bypass-port.patch)

# The standalone app is ours (source/standalone); its sources include the window header from this folder.
kestrion_patched_copies(Standalone
    FILES
        "Standalone/juce_StandaloneFilterWindow.h=<modules>/juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h"
    PATCHES
        ${CMAKE_SOURCE_DIR}/cmake/patches/standalone-prepare-off-the-audio-thread.patch)
