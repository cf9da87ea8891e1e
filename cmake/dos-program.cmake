# zarmo_dos_program(NAME FORMAT exe|com|sys [SOURCES ...] [LIBS ...]
#                   [DEFSYMS symbol=value ...] [FILE name] [DIR folder]
#                   [OWN_STARTUP])
# Links NAME.elf from its sources and the unit libraries it names, with the
# runtime, and writes NAME.exe, NAME.com or NAME.sys (or FILE) to the
# distribution folder (or DIR, for a program the tests alone use). An
# OWN_STARTUP program brings its _start and needs neither crt0 nor the C
# library routines.
function(zarmo_dos_program name)
  cmake_parse_arguments(P "OWN_STARTUP" "FORMAT;FILE;DIR" "SOURCES;LIBS;DEFSYMS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  if(NOT P_OWN_STARTUP)
    target_link_libraries(${name} PRIVATE zarmo_dos_runtime)
  endif()
  set_target_properties(${name} PROPERTIES SUFFIX ".elf" LINKER_LANGUAGE CXX)
  set(script ${ZARMO_ROOT}/platform/dos/${P_FORMAT}.ld)
  target_link_options(${name} PRIVATE -T ${script})
  foreach(symbol ${P_DEFSYMS})
    target_link_options(${name} PRIVATE -Wl,--defsym=${symbol})
  endforeach()
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script})
  if(NOT P_FILE)
    set(P_FILE ${name}.${P_FORMAT})
  endif()
  if(NOT P_DIR)
    set(P_DIR ${ZARMO_DIST_DIR})
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND objcopy -O binary $<TARGET_FILE:${name}>
            ${P_DIR}/${P_FILE}
    COMMENT "Writing ${P_FILE}")
endfunction()

# zarmo_dos_lean(TARGET ...)
# Builds the units of the two largest DOS programs, the setup program and
# the status tool, without -fexpensive-optimizations. Measured by
# bench/run, the 16-bit code of those units comes out smaller without
# these passes (zarmoset.exe by some 200 bytes, zarmochk.exe by 108), and
# both programs have a size goal they run close to. The flag changes no
# calling convention, so these units link with every other one as before.
function(zarmo_dos_lean)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -fno-expensive-optimizations)
  endforeach()
endfunction()
