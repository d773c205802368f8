# The VST3 and LV2 binaries export only their entry points (see plugin-exports.map); the tests
# "conformance.exports_only_entry_points.*" check the result.
set(KESTRION_PLUGIN_EXPORTS ${CMAKE_SOURCE_DIR}/cmake/plugin-exports.map)
foreach(kestrion_format_target KestrionEffect_VST3 KestrionEffect_LV2)
    target_link_options(${kestrion_format_target} PRIVATE "LINKER:--version-script=${KESTRION_PLUGIN_EXPORTS}")
    set_property(TARGET ${kestrion_format_target} APPEND PROPERTY LINK_DEPENDS ${KESTRION_PLUGIN_EXPORTS})
endforeach()
