# Installing and packaging. On Linux the tool goes to bin and its manual page to man1, and CPack
# makes a .deb; the Windows build puts zelmor.exe, the README and the manual page rendered as
# plain text side by side, and CPack makes a .zip of them.
include(GNUInstallDirs)

set(ZELMOR_MANUAL_PAGE ${PROJECT_SOURCE_DIR}/man/zelmor.1)

if(WIN32)
    find_program(ZELMOR_GROFF groff REQUIRED)
    set(manual_text ${PROJECT_BINARY_DIR}/zelmor.txt)
    # Old-style output without bold or underlining is plain text that any editor shows as is.
    add_custom_command(OUTPUT ${manual_text}
        COMMAND ${ZELMOR_GROFF} -man -Tascii -P-c -P-b -P-u ${ZELMOR_MANUAL_PAGE} > ${manual_text}
        DEPENDS ${ZELMOR_MANUAL_PAGE}
        COMMENT "Rendering the manual page as text")
    add_custom_target(zelmor_manual_text ALL DEPENDS ${manual_text})
    install(TARGETS zelmor RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${manual_text} DESTINATION .)
    set(CPACK_GENERATOR ZIP)
else()
    install(TARGETS zelmor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${ZELMOR_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME zelmor)
set(CPACK_PACKAGE_VENDOR "Zelmor maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "List, sort and move the message and file areas of a host system")
set(CPACK_PACKAGE_CONTACT "Zelmor maintainers <maintainers@zelmor.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
