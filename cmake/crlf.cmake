# Copies a text file with CR LF line ends, whatever ends its lines had:
#     cmake -DINPUT=file -DOUTPUT=file -P cmake/crlf.cmake
# The Windows package needs it: editors there that take LF alone for no line end show a file
# of LF lines as one long line.
if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
    message(FATAL_ERROR "usage: cmake -DINPUT=file -DOUTPUT=file -P crlf.cmake")
endif()
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
