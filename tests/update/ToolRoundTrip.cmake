# kestrion-manifest end to end: keygen, sign, verify, evaluate, and its answers to bad input.
# Usage: cmake -DTOOL=<kestrion-manifest> -DWORK=<scratch folder> -P ToolRoundTrip.cmake

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Runs the tool, expects the exit code, leaves its standard output in ${out_var}.
function(tool expected out_var)
    execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL expected)
        message(FATAL_ERROR "kestrion-manifest ${ARGN}\nexit ${code}, expected ${expected}\n${out}${err}")
    endif()
    if(expected EQUAL 2 AND err STREQUAL "")
        message(FATAL_ERROR "kestrion-manifest ${ARGN}\nexit 2 without saying why")
    endif()
    set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_in text expected)
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "expected \"${expected}\" in:\n${text}")
    endif()
endfunction()

set(keys ${WORK}/keys)
tool(0 out keygen --out ${keys})
file(READ ${keys}/manifest-public.key public)
string(STRIP "${public}" public)
execute_process(COMMAND stat -c %a ${keys}/manifest-secret.key OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mode STREQUAL "600")
    message(FATAL_ERROR "the secret key file has mode ${mode}")
endif()
file(READ ${keys}/manifest-secret.key secret)
string(FIND "${out}" "${secret}" leaked)
if(NOT leaked EQUAL -1)
    message(FATAL_ERROR "keygen printed the secret key")
endif()
tool(2 out keygen --out ${keys})

set(digest "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")
file(WRITE ${WORK}/payload.json "{\"schema\": 1, \"issued\": \"2024-05-01\", \"allowed_hosts\": [\"dl.brindlewick.com\"],
  \"products\": {\"Kestrion\": {\"name\": \"Vantrel Kestrion Effect\", \"version\": \"1.1.0\", \"platforms\":
    {\"mac-universal\": {\"url\": \"https://dl.brindlewick.com/k.pkg\", \"size\": 1234, \"sha256\": \"${digest}\", \"min_os\": \"11.0\"}}}}}")
tool(0 envelope sign ${WORK}/payload.json --key ${keys}/manifest-secret.key)
file(WRITE ${WORK}/manifest.json "${envelope}")

tool(0 out verify ${WORK}/manifest.json --public-key ${public})
expect_in("${out}" "Kestrion 1.1.0 (Vantrel Kestrion Effect)")
expect_in("${out}" "mac-universal: https://dl.brindlewick.com/k.pkg, 1234 bytes")
tool(1 out verify ${WORK}/manifest.json)
expect_in("${out}" "refused 3: the update list's signature does not verify")

set(evaluate evaluate ${WORK}/manifest.json --product Kestrion --platform mac-universal --public-key ${public})
tool(0 out ${evaluate} --version 1.0.0 --os 12.1)
expect_in("${out}" "kind 1")
tool(0 out ${evaluate} --version 1.0.0 --os 10.15)
expect_in("${out}" "kind 4")
tool(0 out ${evaluate} --version 1.1)
expect_in("${out}" "kind 0")

# Linux builds' platform keys are known; a misspelt key is never signed.
foreach(platform linux-x86_64 linux-aarch64 linux-x64)
    file(WRITE ${WORK}/linux-payload.json "{\"schema\": 1, \"allowed_hosts\": [\"dl.brindlewick.com\"], \"products\": {\"Kestrion\":
      {\"name\": \"K\", \"version\": \"1.1.0\", \"platforms\": {\"${platform}\": {\"url\": \"https://dl.brindlewick.com/k.deb\",
      \"size\": 1234, \"sha256\": \"${digest}\", \"min_os\": \"2.31\"}}}}}")
    if(platform STREQUAL "linux-x64")
        tool(1 out sign ${WORK}/linux-payload.json --key ${keys}/manifest-secret.key)
    else()
        tool(0 envelope sign ${WORK}/linux-payload.json --key ${keys}/manifest-secret.key)
        file(WRITE ${WORK}/linux-manifest.json "${envelope}")
        tool(0 out evaluate ${WORK}/linux-manifest.json --product Kestrion --version 1.0.0 --platform ${platform} --os 2.36 --public-key ${public})
        expect_in("${out}" "kind 1")
    endif()
endforeach()

# Installers on a test server on this machine are signed only when asked for.
file(WRITE ${WORK}/local-payload.json "{\"schema\": 1, \"allowed_hosts\": [\"dl.brindlewick.com\"], \"products\": {\"Kestrion\":
  {\"name\": \"K\", \"version\": \"1.1.0\", \"platforms\": {\"linux-x86_64\": {\"url\": \"http://127.0.0.1:8080/k.deb\",
  \"size\": 1234, \"sha256\": \"${digest}\"}}}}}")
tool(1 out sign ${WORK}/local-payload.json --key ${keys}/manifest-secret.key)
tool(0 out sign ${WORK}/local-payload.json --key ${keys}/manifest-secret.key --local)

file(WRITE ${WORK}/bad-payload.json "{\"schema\": 1, \"allowed_hosts\": [\"dl.brindlewick.com\"], \"products\": {\"Kestrion\": {}}}")
tool(1 out sign ${WORK}/bad-payload.json --key ${keys}/manifest-secret.key)
tool(2 out sign ${WORK}/payload.json --key ${keys}/manifest-public.key)
tool(2 out sign ${WORK}/payload.json --key ${WORK}/missing.key)
tool(2 out verify ${WORK}/missing.json)
tool(2 out verify ${WORK}/manifest.json --public-key abc)
tool(2 out ${evaluate} --version one)
tool(2 out unknown-command)

file(REMOVE_RECURSE ${WORK})
