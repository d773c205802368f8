# Fails unless BINARY's dynamic symbol table defines exactly the names in EXPECTED.
# Usage: cmake -D NM=nm -D BINARY=path -D "EXPECTED=a;b" -P CheckExports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${BINARY}
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm could not read ${BINARY}: ${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
        list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
endforeach()

set(unexpected ${exported})
list(REMOVE_ITEM unexpected ${EXPECTED})
set(missing ${EXPECTED})
list(REMOVE_ITEM missing ${exported})
list(LENGTH exported count)
if(unexpected OR missing)
    message(FATAL_ERROR "${BINARY} exports ${count} symbols.\nNot entry points: ${unexpected}\nMissing entry points: ${missing}")
endif()
message(STATUS "${BINARY} exports only ${exported}")
