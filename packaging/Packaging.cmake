# The Debian package `zelbrin`: both programs with their help, menu entries,
# icons, metainfo, manual pages and the package's own documents, built with
# CPack (`make package`). The libraries the programs link are found by
# dpkg-shlibdeps; what they load at run time (Qt's database drivers, Qt's
# Chinese texts, the fonts) is named below, since no linker sees it.
include(GNUInstallDirs)

# Packaging installs what is built and builds nothing itself: `make package`
# builds first, and the package test packs the tree that `make test` built.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS examadmin examdesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/help/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zelbrin/kaoshihelp)
install(FILES ${PACKAGING_DIR}/examadmin.desktop ${PACKAGING_DIR}/examdesk.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The exam machines' kiosk session: examdesk alone under cage.
install(PROGRAMS ${PACKAGING_DIR}/kiosk/examdesk-kiosk DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PACKAGING_DIR}/kiosk/examdesk-kiosk.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/wayland-sessions)
install(FILES ${PACKAGING_DIR}/icons/examadmin.svg ${PACKAGING_DIR}/icons/examdesk.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelbrin)

# The metainfo and the changelog carry the project's version.
foreach(program examadmin examdesk)
    configure_file(${PACKAGING_DIR}/metainfo/cn.zelbrin.${program}.metainfo.xml.in
                   ${PACKAGING_OUT}/cn.zelbrin.${program}.metainfo.xml @ONLY)
    install(FILES ${PACKAGING_OUT}/cn.zelbrin.${program}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endforeach()
configure_file(${PACKAGING_DIR}/changelog.in ${PACKAGING_OUT}/changelog @ONLY)

# Manual pages and the changelog are installed compressed, as Debian wants.
set(COMPRESSED_FILES)
foreach(source ${CMAKE_SOURCE_DIR}/docs/man/examadmin.1 ${CMAKE_SOURCE_DIR}/docs/man/examdesk.1
               ${PACKAGING_OUT}/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${PACKAGING_OUT}/${name}.gz
        COMMAND gzip -9n -c ${source} > ${PACKAGING_OUT}/${name}.gz
        DEPENDS ${source} VERBATIM)
    list(APPEND COMPRESSED_FILES ${PACKAGING_OUT}/${name}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${COMPRESSED_FILES})
install(FILES ${PACKAGING_OUT}/examadmin.1.gz ${PACKAGING_OUT}/examdesk.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PACKAGING_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelbrin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelbrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Zelbrin Developers <exam@zelbrin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "school exam and student-records system (Chinese)")
set(CPACK_PACKAGE_DESCRIPTION
"Zelbrin runs a school's computer-based exams and keeps its student records,
with a Chinese user interface. Two programs share one database:
examadmin, for teachers (question bank and papers, grading, results and
printed reports, student records, teacher accounts), and examdesk, on the
exam machines (a student sits a paper against the clock and hands it in).
The database is an SQLite file in the user's data folder, or a PostgreSQL
server for a whole exam room. examadmin --demo opens a demo school.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n, fonts-noto-cjk, fonts-wqy-microhei")
# Question sounds (mp3, wma, midi) play through GStreamer's plugins; a
# server database is backed up and restored with pg_dump and pg_restore.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-good, gstreamer1.0-plugins-ugly, gstreamer1.0-plugins-bad, gstreamer1.0-libav, fluid-soundfont-gm, postgresql-client")
# A word processor opens the papers' documents; cage runs an exam machine's kiosk session.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-writer, cage, qt6-wayland, xwayland")
include(CPack)
