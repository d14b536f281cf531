# Desktop integration and the Debian package. The binaries install from their own folders.
set(VANTREL_APP_ID com.example.vantrel)
set(VANTREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vantrel)

install(FILES ${PROJECT_SOURCE_DIR}/res/${VANTREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/res/${VANTREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/res/icons/hicolor/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VANTREL_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/vantrel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VANTREL_APP_ID}.svg)

# Manual pages and the changelog are installed compressed, as Debian wants them: gzip -9n keeps
# neither name nor time, so the same sources give the same bytes.
find_program(GZIP gzip REQUIRED)
set(VANTREL_COMPRESSED)
foreach(source res/vantrel.1 res/vantrel-links.1 res/debian/changelog)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/compressed
                       COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${compressed}
                       DEPENDS ${PROJECT_SOURCE_DIR}/${source}
                       COMMENT "Compressing ${name}")
    list(APPEND VANTREL_COMPRESSED ${compressed})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${VANTREL_COMPRESSED})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/vantrel.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/compressed/vantrel-links.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/res/vantrel-links.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vantrel-links)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/changelog.gz
              ${PROJECT_SOURCE_DIR}/res/debian/copyright
        DESTINATION ${VANTREL_DOC_DIR})

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "${VANTREL_MAKER_SITE}")
set(CPACK_PACKAGE_CONTACT "Vantrel developers <vantrel@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VANTREL_MAKER_HOME}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries' own symbol versions ask for less than the options the fetcher sets.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= ${VANTREL_CURL_MINIMUM})")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-arphic-uming, ca-certificates, qt6-image-formats-plugins")  # WebP in the preview
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Fetches a web page and lists every picture address it names, made absolute\nand without duplicates, filtered by file type and written as plain, HTML or\nUBB forum code, in a window (vantrel) or on the command line (vantrel-links).")
set(CPACK_STRIP_FILES ON)
include(CPack)
