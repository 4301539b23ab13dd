# Unpacks the MS-DOS build's package and fails unless it holds exactly ZELMOR.EXE and README.TXT,
# the program the one that was built (an MZ executable, the same bytes) and the README plain
# printable ASCII with CR LF line ends, no line wider than DOS's screen, the text of its source:
#     cmake -DPACKAGE=zip -DPROGRAM=ZELMOR.EXE -DEXPECTED_README=man/dos-readme.txt \
#         -P cmake/check_dos_package.cmake
# dos_package.cmake runs it on every package it makes.
cmake_policy(VERSION 3.25)
foreach(variable PACKAGE PROGRAM EXPECTED_README)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "usage: cmake -DPACKAGE=zip -DPROGRAM=ZELMOR.EXE "
                            "-DEXPECTED_README=text -P check_dos_package.cmake")
    endif()
endforeach()

# Relative paths are taken from the folder the script runs in; the unpacking runs elsewhere.
file(REAL_PATH ${PACKAGE} PACKAGE)
file(REAL_PATH ${PROGRAM} PROGRAM)
file(REAL_PATH ${EXPECTED_README} EXPECTED_README)

# The unpacked files go with the refusal, so that a failed check leaves only the zip.
set(unpacked ${PACKAGE}.unpacked)
function(refuse_package problem)
    file(REMOVE_RECURSE ${unpacked})
    message(FATAL_ERROR "${PACKAGE}: ${problem}")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${PACKAGE}
    OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
    refuse_package("cannot be read as a zip")
endif()
string(REPLACE "\n" ";" names "${listing}")
list(FILTER names EXCLUDE REGEX "^$")
list(SORT names)
if(NOT names STREQUAL "README.TXT;ZELMOR.EXE")
    refuse_package("holds \"${names}\", not README.TXT and ZELMOR.EXE")
endif()

file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${PACKAGE}
    WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE unpacked_status)
if(NOT unpacked_status EQUAL 0)
    refuse_package("cannot be unpacked")
endif()

file(READ ${unpacked}/ZELMOR.EXE signature LIMIT 2 HEX)
if(NOT signature STREQUAL "4d5a")
    refuse_package("ZELMOR.EXE has no MZ header")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${unpacked}/ZELMOR.EXE ${PROGRAM}
    RESULT_VARIABLE program_differs)
if(NOT program_differs EQUAL 0)
    refuse_package("ZELMOR.EXE is not ${PROGRAM}")
endif()

# Every byte a printable ASCII character or a CR LF pair: each hex pair with a blank after it,
# so that a pattern matches only from a byte's start, and what is left is the bytes that are not.
file(READ ${unpacked}/README.TXT readme HEX)
string(REGEX REPLACE "(..)" "\\1 " readme_bytes "${readme}")
string(REGEX REPLACE "(0d 0a |[2-6][0-9a-f] |7[0-9a-e] )" "" stray "${readme_bytes}")
if(NOT stray STREQUAL "")
    string(SUBSTRING "${stray}" 0 2 first_stray)
    refuse_package("README.TXT holds the byte ${first_stray}h, which is not printable ASCII "
                   "or part of a CR LF line end")
endif()
if(readme STREQUAL "")
    refuse_package("README.TXT is empty")
endif()
# DOS's screen is 80 columns wide, and a line of 80 wraps there with an empty line after it.
file(STRINGS ${unpacked}/README.TXT long_lines LENGTH_MINIMUM 80)
if(long_lines)
    list(GET long_lines 0 long_line)
    refuse_package("README.TXT has a line wider than 79 columns: ${long_line}")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -DINPUT=${EXPECTED_README} -DOUTPUT=${unpacked}/expected.txt
            -P ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${unpacked}/README.TXT
                        ${unpacked}/expected.txt
    RESULT_VARIABLE readme_differs)
if(NOT readme_differs EQUAL 0)
    refuse_package("README.TXT is not ${EXPECTED_README} with CR LF line ends")
endif()
file(REMOVE_RECURSE ${unpacked})
