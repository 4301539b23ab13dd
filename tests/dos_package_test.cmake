# The DOS build's package: makes it from the built ZELMOR.EXE as `make package` does and checks
# its name and contents, then holds the check to refusing packages that are wrong in one way
# each, so that a package it lets through is one an operator can use as it is.
#     cmake -DSOURCE=tree -DPROGRAM=ZELMOR.EXE -DOTHER_PROGRAM=LAUNCH.EXE -DVERSION=1.01 \
#         -DWORK=folder -P tests/dos_package_test.cmake
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DPROGRAM=${PROGRAM} -DOUTPUT_FOLDER=${WORK}/made
            -P ${SOURCE}/cmake/dos_package.cmake
    RESULT_VARIABLE made_status)
if(NOT made_status EQUAL 0)
    message(FATAL_ERROR "making the DOS package failed")
endif()
file(GLOB made RELATIVE ${WORK}/made ${WORK}/made/*)
if(NOT made STREQUAL "zelmor-${VERSION}-dos.zip")
    message(FATAL_ERROR "the package folder holds \"${made}\", not zelmor-${VERSION}-dos.zip")
endif()

# The readme's source with CR LF, as the package holds it, to spoil one way at a time.
file(READ ${SOURCE}/man/dos-readme.txt readme_lf)
string(REPLACE "\n" "\r\n" readme_crlf "${readme_lf}")
string(ASCII 26 end_of_file)
string(ASCII 195 169 accented)
string(REPLACE "\r\n\r\n" "\r\n" readme_shortened "${readme_crlf}")

# Writes a zip of the given names, each file's content in a variable named after the name's
# place in the list, and requires the check to refuse it with the given words.
function(expect_refused case expected_words)
    set(staging ${WORK}/${case})
    file(MAKE_DIRECTORY ${staging})
    set(index 0)
    foreach(name IN LISTS ARGN)
        if(name STREQUAL "ZELMOR.EXE" AND DEFINED program_${case})
            file(COPY_FILE ${program_${case}} ${staging}/${name})
        else()
            file(WRITE ${staging}/${name} "${content_${case}_${index}}")
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${WORK}/${case}.zip --format=zip ${ARGN}
        WORKING_DIRECTORY ${staging} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DPACKAGE=${WORK}/${case}.zip -DPROGRAM=${PROGRAM}
                -DEXPECTED_README=${SOURCE}/man/dos-readme.txt
                -P ${SOURCE}/cmake/check_dos_package.cmake
        RESULT_VARIABLE status ERROR_VARIABLE said)
    string(REGEX REPLACE "[ \n]+" " " said "${said}")
    if(status EQUAL 0 OR NOT said MATCHES "${expected_words}")
        message(SEND_ERROR "${case}: the check gave status ${status} and said: ${said}")
    endif()
endfunction()

# Each case: its files (a program copied, or contents given), and the words of the refusal.
set(program_line_feeds ${PROGRAM})
set(content_line_feeds_1 "${readme_lf}")
expect_refused(line_feeds "README.TXT holds the byte 0ah" ZELMOR.EXE README.TXT)

set(program_end_of_file ${PROGRAM})
set(content_end_of_file_1 "${readme_crlf}${end_of_file}")
expect_refused(end_of_file "README.TXT holds the byte 1ah" ZELMOR.EXE README.TXT)

set(program_accented ${PROGRAM})
set(content_accented_1 "Zelmor ${accented}\r\n${readme_crlf}")
expect_refused(accented "README.TXT holds the byte c3h" ZELMOR.EXE README.TXT)

set(program_shortened ${PROGRAM})
set(content_shortened_1 "${readme_shortened}")
expect_refused(shortened "README.TXT is not .*dos-readme.txt" ZELMOR.EXE README.TXT)

set(program_wide_line ${PROGRAM})
string(REPEAT "=" 80 wide_line)
set(content_wide_line_1 "${wide_line}\r\n${readme_crlf}")
expect_refused(wide_line "README.TXT has a line wider than 79 columns" ZELMOR.EXE README.TXT)

set(program_lower_case ${PROGRAM})
set(content_lower_case_1 "${readme_crlf}")
expect_refused(lower_case "holds \"ZELMOR.EXE;readme.txt\"" ZELMOR.EXE readme.txt)

set(program_extra_file ${PROGRAM})
set(content_extra_file_1 "${readme_crlf}")
set(content_extra_file_2 "Zelmor\r\n")
expect_refused(extra_file "not README.TXT and ZELMOR.EXE" ZELMOR.EXE README.TXT LICENSE.TXT)

set(content_no_program_0 "${readme_crlf}")
expect_refused(no_program "holds \"README.TXT\"" README.TXT)

set(program_other_program ${OTHER_PROGRAM})
set(content_other_program_1 "${readme_crlf}")
expect_refused(other_program "ZELMOR.EXE is not " ZELMOR.EXE README.TXT)

set(content_not_mz_0 "ZM, the two bytes the other way round\r\n")
set(content_not_mz_1 "${readme_crlf}")
expect_refused(not_mz "ZELMOR.EXE has no MZ header" ZELMOR.EXE README.TXT)
