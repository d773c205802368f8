# `cmake --install build --prefix P` installs the product the way Linux software installs: the plug-ins
# where hosts scan (P/lib/vst3, P/lib/lv2; hosts look there whatever the multiarch library folder is),
# the standalone app as vantrel-kestrion, kestrion-render with its manual page, the desktop entry,
# icons and AppStream metadata, and the licence documents. The publisher's kestrion-manifest stays out.
include(GNUInstallDirs)

set(KESTRION_APP_ID com.brindlewick.Kestrion)
set(KESTRION_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vantrel-kestrion)
set(KESTRION_SCREENSHOT_URL "https://brindlewick.com/kestrion/editor.png"
    CACHE STRING "Where the software centre's screenshot (docs/editor.png) is published")
set(linux_dir ${CMAKE_SOURCE_DIR}/resources/linux)

foreach(format VST3 LV2)
    string(TOLOWER ${format} folder)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:KestrionEffect_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION lib/${folder})
endforeach()
install(PROGRAMS $<TARGET_FILE:KestrionEffect_Standalone> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME vantrel-kestrion)
install(TARGETS kestrion-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${linux_dir}/${KESTRION_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/images/icons/kestrion-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${KESTRION_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/images/icons/kestrion.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${KESTRION_APP_ID}.svg)

# The software centre's release entry comes from this version's section of the changelog.
find_program(KESTRION_PYTHON3 python3 REQUIRED)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
execute_process(COMMAND ${KESTRION_PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/changelog.py ${CMAKE_SOURCE_DIR}/CHANGELOG.md
                        appstream ${PROJECT_VERSION}
                RESULT_VARIABLE changelog_result OUTPUT_VARIABLE KESTRION_METAINFO_RELEASE ERROR_VARIABLE changelog_error)
if(NOT changelog_result EQUAL 0)
    message(WARNING "${changelog_error}The AppStream metadata lists no release (scripts/release.sh refuses to publish).")
    set(KESTRION_METAINFO_RELEASE "")
endif()
configure_file(${linux_dir}/${KESTRION_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${KESTRION_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${KESTRION_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page is made from the renderer's own --help and --version at build time, so it never drifts.
# Instrumented test builds (sanitizers, fuzzing) are never installed and go without it: their renderer
# may report at exit, which help2man would take as a failure.
find_program(KESTRION_HELP2MAN help2man)
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=" OR NOT KESTRION_TEST_INSTRUMENTATION STREQUAL "")
    # nothing to install from these builds
elseif(KESTRION_HELP2MAN)
    set(man_page ${CMAKE_BINARY_DIR}/kestrion-render.1)
    add_custom_command(OUTPUT ${man_page}.gz
        COMMAND ${KESTRION_HELP2MAN} --no-info --no-discard-stderr
                "--name=render voices through the Vantrel Kestrion Effect" --output=${man_page} $<TARGET_FILE:kestrion-render>
        COMMAND gzip -9nf ${man_page}
        DEPENDS kestrion-render
        VERBATIM)
    add_custom_target(kestrion-render-manual ALL DEPENDS ${man_page}.gz)
    install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(WARNING "help2man not found: the install has no manual page for kestrion-render (scripts/setup.sh installs it).")
endif()

install(FILES ${linux_dir}/copyright ${CMAKE_SOURCE_DIR}/resources/THIRD-PARTY-NOTICES.txt
              ${CMAKE_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${KESTRION_DOC_DIR})
