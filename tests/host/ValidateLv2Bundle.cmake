# Runs lv2_validate on an LV2 bundle and fails on any error or warning it reports.
# Usage: cmake -DVALIDATOR=<lv2_validate> -DBUNDLE=<dir.lv2> -P ValidateLv2Bundle.cmake
if(NOT VALIDATOR OR NOT EXISTS "${VALIDATOR}")
    message(FATAL_ERROR "lv2_validate was not found; it comes with the Debian packages lv2-dev and sordi.")
endif()

file(GLOB ttl_files RELATIVE "${BUNDLE}" "${BUNDLE}/*.ttl")
if(NOT ttl_files)
    message(FATAL_ERROR "No Turtle files in ${BUNDLE}; is the LV2 target built?")
endif()

# lv2_validate hands its arguments on unquoted, so the files are named relative to the bundle,
# whose own name contains spaces.
execute_process(COMMAND "${VALIDATOR}" ${ttl_files}
    WORKING_DIRECTORY "${BUNDLE}"
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)

set(text "${err}\n${out}")
if(NOT text MATCHES "Found ([0-9]+) errors")
    message(FATAL_ERROR "lv2_validate gave no summary (is sord_validate installed?):\n${text}")
endif()
set(reported "${CMAKE_MATCH_1}")

# Each finding starts with "error:" or "warning:" on a line of its own, followed by its subject,
# predicate and object; a warning does not count towards the summary's errors.
string(REGEX MATCHALL "(^|\n)(error|warning): " findings "${text}")
if(NOT reported EQUAL 0 OR findings)
    message(FATAL_ERROR "lv2_validate found problems in ${ttl_files}:\n${text}")
endif()
message(STATUS "lv2_validate: no errors or warnings in ${ttl_files}")
