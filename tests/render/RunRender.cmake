# Runs one renderer command and checks how it ended: exactly the exit code CODE (0 for success, 1 for a
# refusal) and output that matches the regular expression EXPECT. A sanitizer report fails the case even
# when the code and the text are right, so a crash or a leak after the expected line cannot pass.
# Usage: cmake -DCODE=<n> -DEXPECT=<regex> -P RunRender.cmake -- <command> [args...]

set(command "")
set(after_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(after_dashes)
        # A semicolon inside an argument (a shell script) must not split it into two.
        string(REPLACE ";" "\\;" argument "${CMAKE_ARGV${i}}")
        list(APPEND command "${argument}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(after_dashes TRUE)
    endif()
endforeach()

execute_process(COMMAND ${command} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(output "${out}${err}")
if(NOT code STREQUAL CODE)
    message(FATAL_ERROR "exit ${code}, expected ${CODE}\n${output}")
endif()
if(NOT output MATCHES "${EXPECT}")
    message(FATAL_ERROR "expected output matching \"${EXPECT}\" in:\n${output}")
endif()
if(output MATCHES "Sanitizer|runtime error:")
    message(FATAL_ERROR "sanitizer report:\n${output}")
endif()
