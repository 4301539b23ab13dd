# Makes the MS-DOS build's package, zelmor-<version>-dos.zip, of a built ZELMOR.EXE and the
# operator's README.TXT (man/dos-readme.txt with CR LF line ends), and checks what it made:
#     cmake -DSOURCE=tree -DPROGRAM=ZELMOR.EXE -DOUTPUT_FOLDER=folder -P cmake/dos_package.cmake
# The version is the project's, as the other packages take it. The files are dated (the date
# DOS shows) at the time of packaging, or at SOURCE_DATE_EPOCH where it is set; the zip's extra
# fields also carry the staged files' access and change times, so two packages of the same
# files still differ in a few bytes.
cmake_policy(VERSION 3.25)
foreach(variable SOURCE PROGRAM OUTPUT_FOLDER)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "usage: cmake -DSOURCE=tree -DPROGRAM=ZELMOR.EXE "
                            "-DOUTPUT_FOLDER=folder -P dos_package.cmake")
    endif()
endforeach()
# Relative paths are taken from the folder the script runs in, before any step leaves it.
file(REAL_PATH ${SOURCE} SOURCE)
file(REAL_PATH ${PROGRAM} PROGRAM)
file(REAL_PATH ${OUTPUT_FOLDER} OUTPUT_FOLDER)
if(NOT EXISTS ${PROGRAM})
    message(FATAL_ERROR "${PROGRAM} is not there: make dos builds it")
endif()

file(READ ${SOURCE}/CMakeLists.txt project_lists)
if(NOT project_lists MATCHES "project\\(zelmor VERSION ([0-9.]+)")
    message(FATAL_ERROR "no version in ${SOURCE}/CMakeLists.txt")
endif()
set(version ${CMAKE_MATCH_1})

# The zip holds exactly what the staging folder holds, under the names DOS shows.
set(staging ${OUTPUT_FOLDER}/dos-package-files)
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging})
file(COPY_FILE ${PROGRAM} ${staging}/ZELMOR.EXE)
execute_process(
    COMMAND ${CMAKE_COMMAND} -DINPUT=${SOURCE}/man/dos-readme.txt -DOUTPUT=${staging}/README.TXT
            -P ${SOURCE}/cmake/crlf.cmake
    COMMAND_ERROR_IS_FATAL ANY)

string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S" UTC)
set(PACKAGE ${OUTPUT_FOLDER}/zelmor-${version}-dos.zip)
file(REMOVE ${PACKAGE})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf ${PACKAGE} --format=zip "--mtime=${stamp} UTC"
            ZELMOR.EXE README.TXT
    WORKING_DIRECTORY ${staging}
    COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${staging})

set(EXPECTED_README ${SOURCE}/man/dos-readme.txt)
include(${CMAKE_CURRENT_LIST_DIR}/check_dos_package.cmake)
message(STATUS "Made ${PACKAGE}")
