# The plug-in: one static library (KestrionEffect) holds JUCE and all product code; the VST3, LV2
# and Standalone targets add only their format wrappers. Tests, tools and benchmarks link the same
# library through kestrion_link_product(), so JUCE is compiled once for all of them.
find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(KESTRION_SYSTEM_LIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig alsa libpng libjpeg zlib)

# Stable identity: hosts store sessions under these, so they never change.
set(KESTRION_LV2_URI "https://brindlewick.com/plugins/vantrel-kestrion-effect")

juce_add_plugin(KestrionEffect
    PRODUCT_NAME "Vantrel Kestrion Effect"
    COMPANY_NAME "Brindlewick"
    COMPANY_WEBSITE "https://brindlewick.com"
    BUNDLE_ID "com.brindlewick.vantrelkestrioneffect"
    PLUGIN_MANUFACTURER_CODE Brwk
    PLUGIN_CODE Kstf
    VERSION ${PROJECT_VERSION}
    FORMATS VST3 LV2 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES "Fx" "Pitch Shift"
    LV2URI ${KESTRION_LV2_URI}
    COPY_PLUGIN_AFTER_BUILD FALSE)
include(${CMAKE_SOURCE_DIR}/cmake/PatchJuceWrappers.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/PluginExports.cmake)

# Adds product sources, named relative to the calling folder, to the product library with our warnings.
function(kestrion_product_sources)
    set(files "")
    foreach(file IN LISTS ARGN)
        list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    endforeach()
    target_sources(KestrionEffect PRIVATE ${files})
    set_source_files_properties(${files} TARGET_DIRECTORY KestrionEffect
        PROPERTIES COMPILE_OPTIONS "${KESTRION_WARNING_FLAGS}")
endfunction()

target_include_directories(KestrionEffect PUBLIC ${CMAKE_SOURCE_DIR}/source)

# Parsing JUCE's headers is most of the cost of compiling any of our files, so our sources read them
# precompiled. JUCE's own module sources set options before including their headers and go without.
set(KESTRION_PRECOMPILED_HEADERS
    <juce_audio_utils/juce_audio_utils.h> <juce_dsp/juce_dsp.h> <juce_cryptography/juce_cryptography.h>)
target_precompile_headers(KestrionEffect PRIVATE ${KESTRION_PRECOMPILED_HEADERS})
file(GLOB juce_module_sources "${JUCE_MODULES_DIR}/*/*.cpp")
set_source_files_properties(${juce_module_sources} TARGET_DIRECTORY KestrionEffect PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

# The standalone app offers JACK beside ALSA. Only the audio devices module reads this switch, and it
# loads libjack when the app looks for devices, so machines without JACK still start the app (the JACK
# headers are needed to build).
set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
    TARGET_DIRECTORY KestrionEffect PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)
# The standalone app is our own (source/standalone), built into the product library; the wrapper target
# adds only the framework's entry point.
target_compile_definitions(KestrionEffect_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

target_compile_definitions(KestrionEffect
    PUBLIC
        "JucePlugin_LV2URI=\"${KESTRION_LV2_URI}\""
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_LAME_AUDIO_FORMAT=0
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_link_libraries(KestrionEffect
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_cryptography
    PUBLIC
        kestrion_voice
        kestrion_effects
        PkgConfig::SODIUM
        PkgConfig::CURL
        PkgConfig::KESTRION_SYSTEM_LIBS
        juce::juce_recommended_config_flags)

# Test builds may instrument the product library itself; the test folders only read the choice.
if(KESTRION_TEST_INSTRUMENTATION STREQUAL "fuzzer")
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KESTRION_TEST_INSTRUMENTATION=fuzzer needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
    endif()
    # Coverage feedback needs the code under test instrumented, not only the entry points.
    target_compile_options(KestrionEffect PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
elseif(NOT KESTRION_TEST_INSTRUMENTATION STREQUAL "")
    message(FATAL_ERROR "KESTRION_TEST_INSTRUMENTATION is \"${KESTRION_TEST_INSTRUMENTATION}\"; it takes \"fuzzer\" or nothing")
endif()

# Gives a tool, test or benchmark the product library with JUCE's headers and settings, without
# compiling JUCE's module sources into it again.
function(kestrion_link_product target)
    target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:KestrionEffect,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:KestrionEffect,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE KestrionEffect)
    get_target_property(type ${target} TYPE)
    if(TARGET kestrion_precompiled_juce AND type STREQUAL "EXECUTABLE")
        target_precompile_headers(${target} REUSE_FROM kestrion_precompiled_juce)
    endif()
endfunction()

# The programs built on the product library compile with the same settings, so they share one
# precompiled header: building it costs about two ordinary files, too much to pay per program. It is
# built without a position-independence flag, which compiles as the executables' -fPIE does (the
# compilers here default to PIE). Instrumented test builds give some programs other flags and go without.
if(KESTRION_TEST_INSTRUMENTATION STREQUAL "")
    add_library(kestrion_precompiled_juce OBJECT ${CMAKE_SOURCE_DIR}/cmake/PrecompiledJuce.cpp)
    set_target_properties(kestrion_precompiled_juce PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_include_directories(kestrion_precompiled_juce SYSTEM PRIVATE $<TARGET_PROPERTY:KestrionEffect,INCLUDE_DIRECTORIES>)
    target_compile_definitions(kestrion_precompiled_juce PRIVATE $<TARGET_PROPERTY:KestrionEffect,COMPILE_DEFINITIONS>)
    target_link_libraries(kestrion_precompiled_juce PRIVATE juce::juce_recommended_config_flags)
    target_precompile_headers(kestrion_precompiled_juce PRIVATE ${KESTRION_PRECOMPILED_HEADERS})
endif()
