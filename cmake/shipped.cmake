# The facts that the shipped programs, the patch utility and the tests
# share, each written once here. Code takes them from the generated header
# zarmo/shipped.h, linker scripts from --defsym, test scripts from their
# command line or environment.

# The power-management I/O block of the shipped builds; its control port is
# at base + 8.
set(ZARMO_IO_BASE 0xFFF0)
math(EXPR ZARMO_CONTROL_PORT "${ZARMO_IO_BASE} + 8" OUTPUT_FORMAT HEXADECIMAL)

# The system board's own devices answer below this base; the programs
# refuse a patched base under it, before any access, with this exit code.
set(ZARMO_LOWEST_IO_BASE 0x0100)
set(ZARMO_LOW_BASE_EXIT 5)

# The marker file the initializer creates at every boot, and its name in
# the folder of drive C:.
set(ZARMO_MARKER_PATH "c:\\zarmo000.tmp")
string(REGEX REPLACE "^.*\\\\" "" ZARMO_MARKER_NAME "${ZARMO_MARKER_PATH}")

# The files a DOS user receives, as the builds name them in the
# distribution folder: the manual, then the programs.
set(ZARMO_SHIPPED_FILES README.TXT zarmoini.com zarmoini.sys zarmow.exe
    zarmo.exe zarmowin.exe zarmptch.exe zarmochk.exe zarmoset.exe)

# The patch table holds the file offsets of the words the patch utility
# rewrites.
# zarmoini.com holds base + 1 once; zarmow.exe and zarmowin.exe hold the
# control port in their OUT and IN routines.
set(ZARMOINI_BASE_WORD 14)
set(ZARMOW_OUT_WORD 298)
set(ZARMOW_IN_WORD 304)
set(ZARMOWIN_OUT_WORD 140138)
set(ZARMOWIN_IN_WORD 140146)

set(ZARMO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
string(REPLACE "\\" "\\\\" marker_literal "${ZARMO_MARKER_PATH}")
# The list is joined as string literals, for an initializer list.
string(JOIN "\", \"" shipped_literals ${ZARMO_SHIPPED_FILES})
set(header "/* Made by cmake/shipped.cmake, the one definition of these facts:\n"
           "   plain macros, for C++ and assembly alike. */\n#pragma once\n\n"
           "#define ZARMO_MARKER_PATH \"${marker_literal}\"\n"
           "#define ZARMO_MARKER_NAME \"${ZARMO_MARKER_NAME}\"\n"
           "#define ZARMO_SHIPPED_FILES \"${shipped_literals}\"\n")
foreach(fact ZARMO_IO_BASE ZARMO_CONTROL_PORT ZARMO_LOWEST_IO_BASE
        ZARMO_LOW_BASE_EXIT ZARMOINI_BASE_WORD
        ZARMOW_OUT_WORD ZARMOW_IN_WORD ZARMOWIN_OUT_WORD ZARMOWIN_IN_WORD)
  string(APPEND header "#define ${fact} ${${fact}}\n")
endforeach()
string(JOIN "" header ${header})
file(CONFIGURE OUTPUT ${ZARMO_GENERATED_DIR}/zarmo/shipped.h CONTENT "${header}")
include_directories(${ZARMO_GENERATED_DIR})

# The same facts for the test scripts, as entries of their environment; a
# list there is words, as a property's entries are split at semicolons.
string(JOIN " " shipped_words ${ZARMO_SHIPPED_FILES})
set(ZARMO_SHIPPED_ENVIRONMENT
    "CONTROL_PORT=${ZARMO_CONTROL_PORT}"
    "ZARMOWIN_PORT_WORDS=${ZARMOWIN_OUT_WORD} ${ZARMOWIN_IN_WORD}"
    "MARKER_PATH=${ZARMO_MARKER_PATH}"
    "MARKER_NAME=${ZARMO_MARKER_NAME}"
    "SHIPPED_FILES=${shipped_words}")
