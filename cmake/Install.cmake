# Desktop integration and the Debian package. The binaries install from their own folders.
set(VANTREL_APP_ID com.example.Vantrel)

install(FILES ${PROJECT_SOURCE_DIR}/res/${VANTREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/res/${VANTREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/res/icons/hicolor/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VANTREL_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/vantrel-links.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-arphic-uming, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Fetches a web page and lists every picture address it names, made absolute and\nwithout duplicates, filtered by file type and written as plain, HTML or UBB code.")
set(CPACK_STRIP_FILES ON)
include(CPack)
