# zarmo_dos_program(NAME FORMAT exe|com SOURCES ... [DEFINES ...]
#                   [DEFSYMS symbol=value ...] [OWN_STARTUP])
# Links NAME.elf with the runtime layer and writes NAME.exe or NAME.com
# to the distribution folder. An OWN_STARTUP program brings its _start and
# needs neither crt0 nor the C library routines.
set(ZARMO_DOS_RUNTIME
    ${PROJECT_SOURCE_DIR}/platform/dos/crt0.S
    ${PROJECT_SOURCE_DIR}/platform/dos/string.cpp)

function(zarmo_dos_program name)
  cmake_parse_arguments(P "OWN_STARTUP" "FORMAT" "SOURCES;DEFINES;DEFSYMS" ${ARGN})
  if(P_OWN_STARTUP)
    add_executable(${name} ${P_SOURCES})
  else()
    add_executable(${name} ${P_SOURCES} ${ZARMO_DOS_RUNTIME})
  endif()
  set_target_properties(${name} PROPERTIES SUFFIX ".elf" LINKER_LANGUAGE CXX)
  target_compile_definitions(${name} PRIVATE ${P_DEFINES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set(script ${PROJECT_SOURCE_DIR}/platform/dos/${P_FORMAT}.ld)
  target_link_options(${name} PRIVATE -T ${script})
  foreach(symbol ${P_DEFSYMS})
    target_link_options(${name} PRIVATE -Wl,--defsym=${symbol})
  endforeach()
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND objcopy -O binary $<TARGET_FILE:${name}>
            ${ZARMO_DIST_DIR}/${name}.${P_FORMAT}
    COMMENT "Writing ${name}.${P_FORMAT}")
endfunction()
