# Real-mode DOS is built with the host gcc: 16-bit code (-m16),
# freestanding, linked by a script of ours into a tiny-model .exe or a .com.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(ZARMO_TARGET dos)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# gcc's own freestanding headers (stdint.h, stddef.h) are the only ones, as
# the host's C library is 32-bit code that a 16-bit program cannot link.
execute_process(COMMAND gcc -print-file-name=include
                OUTPUT_VARIABLE ZARMO_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

# -march=i386 is set because the default emits CMOV, which a K6 lacks.
# -mregparm=3 is safe because all code is ours, and register arguments make
# the 16-bit code much smaller; assembly routines take their arguments in
# EAX, EDX, ECX. Whole-program optimisation and the ABI's data alignment
# save a fifth of every program.
set(ZARMO_DOS_FLAGS
    "-m16 -march=i386 -Os -mregparm=3 -flto -malign-data=abi -fomit-frame-pointer \
-ffreestanding -nostdinc -fno-pic -fno-pie \
-fno-asynchronous-unwind-tables -fno-stack-protector -fcf-protection=none \
-mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections \
-fno-tree-loop-distribute-patterns -isystem ${ZARMO_GCC_INCLUDE}")
set(CMAKE_C_FLAGS_INIT "${ZARMO_DOS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT
    "${ZARMO_DOS_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")

# The compiler driver links, for the link-time optimisation, with no C
# library and no start files: crt0.S and our linker scripts make the whole
# program.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> -nostdlib -static -Wl,-m,elf_i386 \
-Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments \
<LINK_FLAGS> <OBJECTS> -o <TARGET>")
