# Warnings apply to our own sources only: JUCE's module sources are compiled inside our
# targets too, so the flags go on source files (kestrion_own_sources) or on JUCE-free targets.
set(KESTRION_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
if(KESTRION_WARNINGS_AS_ERRORS)
    list(APPEND KESTRION_WARNING_FLAGS -Werror)
endif()

add_library(kestrion_warnings INTERFACE)
target_compile_options(kestrion_warnings INTERFACE ${KESTRION_WARNING_FLAGS})

function(kestrion_own_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${KESTRION_WARNING_FLAGS}")
endfunction()
