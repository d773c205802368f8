# Included into the sanitizer builds by scripts/sanitizers.sh (as CMAKE_PROJECT_INCLUDE).
#
# The framework modules that no test runs through (windows, graphics, audio devices) are compiled without
# instrumentation: they are most of the build time and would find nothing. Our code, the framework's core,
# events, audio and processor modules and the plug-in wrappers stay instrumented. The test host's own copy
# of the framework's plug-in hosting is left plain too: it is the harness, not the product.
function(kestrion_leave_uninstrumented target)
    foreach(module IN LISTS ARGN)
        if(NOT TARGET ${module})
            continue()
        endif()
        get_target_property(sources ${module} INTERFACE_SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        if(sources)
            set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")
        endif()
    endforeach()
endfunction()

function(kestrion_sanitizer_build_scope)
    set(plain juce_gui_basics juce_graphics juce_gui_extra juce_audio_devices juce_audio_utils)
    if(TARGET KestrionEffect)
        kestrion_leave_uninstrumented(KestrionEffect ${plain})
    endif()
    if(TARGET kestrion_host_juce)
        kestrion_leave_uninstrumented(kestrion_host_juce ${plain} juce_audio_processors)
    endif()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kestrion_sanitizer_build_scope)

# With clang the sanitizer's runtime lives in the test program that loads the plug-ins, so the plug-in
# binaries are linked leaving its entry points to be found at load time.
function(kestrion_plugins_take_runtime_from_host)
    foreach(format VST3 LV2)
        if(TARGET KestrionEffect_${format})
            target_link_options(KestrionEffect_${format} PRIVATE "LINKER:-z,undefs")
        endif()
    endforeach()
endfunction()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kestrion_plugins_take_runtime_from_host)
endif()
