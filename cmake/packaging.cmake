# Installing and packaging. On Linux the tool goes to bin, its manual page, compressed, to man1,
# and the licence (as a Debian copyright file) and a changelog to the package's doc folder; CPack
# makes a .deb of them. The Windows build puts zelmor.exe, the operator's README (written for
# Windows, where the repository's own covers every platform), the licence and the manual page
# rendered as plain text side by side, the texts with CR LF line ends, and CPack makes a .zip of
# them.
include(GNUInstallDirs)

set(ZELMOR_MANUAL_PAGE ${PROJECT_SOURCE_DIR}/man/zelmor.1)
set(ZELMOR_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(ZELMOR_CONTACT "Zelmor maintainers <maintainers@zelmor.invalid>")
set(package_files ${PROJECT_BINARY_DIR}/package-files)

if(WIN32)
    find_program(ZELMOR_GROFF groff REQUIRED)
    set(manual_lf ${PROJECT_BINARY_DIR}/zelmor-lf.txt)
    set(manual_text ${package_files}/zelmor.txt)
    set(readme_text ${package_files}/README.txt)
    set(license_text ${package_files}/LICENSE.txt)
    # Old-style output without bold or underlining is plain text that any editor shows as is.
    add_custom_command(OUTPUT ${manual_text}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}
        COMMAND ${ZELMOR_GROFF} -man -Tascii -P-c -P-b -P-u ${ZELMOR_MANUAL_PAGE} > ${manual_lf}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${manual_lf} -DOUTPUT=${manual_text}
                -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
        DEPENDS ${ZELMOR_MANUAL_PAGE} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
        COMMENT "Rendering the manual page as text")
    foreach(pair "man/windows-readme.txt;${readme_text}" "LICENSE;${license_text}")
        list(GET pair 0 source)
        list(GET pair 1 output)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}
            COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${source} -DOUTPUT=${output}
                    -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
            DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
            COMMENT "Writing ${source} with CR LF line ends")
    endforeach()
    add_custom_target(zelmor_package_texts ALL
        DEPENDS ${manual_text} ${readme_text} ${license_text})
    install(TARGETS zelmor RUNTIME DESTINATION .)
    install(FILES ${readme_text} ${license_text} ${manual_text} DESTINATION .)
    set(CPACK_GENERATOR ZIP)
else()
    find_program(ZELMOR_GZIP gzip REQUIRED)
    file(MAKE_DIRECTORY ${package_files})

    # The licence in the machine-readable form Debian's tools read: its copyright line and its
    # terms, each line of the terms indented by one blank and an empty line written as " .".
    file(READ ${ZELMOR_LICENSE} license)
    string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${license}")
    set(copyright_holders ${CMAKE_MATCH_1})
    string(FIND "${license}" "Permission is hereby granted" terms_start)
    string(SUBSTRING "${license}" ${terms_start} -1 license_terms)
    string(STRIP "${license_terms}" license_terms)
    string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
    string(REPLACE "\n" "\n " license_terms "${license_terms}")
    file(WRITE ${package_files}/copyright
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: zelmor\n"
        "\n"
        "Files: *\n"
        "Copyright: ${copyright_holders}\n"
        "License: Expat\n"
        " ${license_terms}\n")

    # Debian's policy asks every package for a changelog; the changes themselves are in the
    # history of the repository. The date is the time of configuring, or SOURCE_DATE_EPOCH
    # where it is set, so that a rebuilt package can be the same bytes.
    string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    file(WRITE ${package_files}/changelog
        "zelmor (${PROJECT_VERSION}) unstable; urgency=medium\n"
        "\n"
        "  * Zelmor ${PROJECT_VERSION}; the changes are in the history of its repository.\n"
        "\n"
        " -- ${ZELMOR_CONTACT}  ${changelog_date}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZELMOR_LICENSE})

    # Compressed without the file's name and time (-n), so that the same page gives the same
    # bytes.
    set(gzipped)
    foreach(pair "${ZELMOR_MANUAL_PAGE};zelmor.1.gz" "${package_files}/changelog;changelog.gz")
        list(GET pair 0 source)
        list(GET pair 1 name)
        add_custom_command(OUTPUT ${package_files}/${name}
            COMMAND ${ZELMOR_GZIP} -9 -n -c ${source} > ${package_files}/${name}
            DEPENDS ${source}
            COMMENT "Compressing ${name}")
        list(APPEND gzipped ${package_files}/${name})
    endforeach()
    add_custom_target(zelmor_package_files ALL DEPENDS ${gzipped})

    install(TARGETS zelmor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${package_files}/zelmor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${package_files}/copyright ${package_files}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
    set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME zelmor)
set(CPACK_PACKAGE_VENDOR "Zelmor maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "List, sort and move the message and file areas of a host system")
set(CPACK_PACKAGE_CONTACT ${ZELMOR_CONTACT})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the summary above it as the first line of the package's description.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zelmor lists, sorts and moves the message areas (MESSAGES.RA) and file areas\n"
    "(FILES.RA) kept in a host system's directory, which the environment variable RA\n"
    "names. An area's number is its record's position in the file, so every change\n"
    "is made to a complete new copy that replaces the old file in one step, and the\n"
    "old content stays behind as the work file so that the last change can be taken\n"
    "back.")

include(CPack)
