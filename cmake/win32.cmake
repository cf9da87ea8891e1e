# The Windows tool, for Windows 95 and later, is a CRT-free i686 GUI program
# built with MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZARMO_TARGET win32)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_ASM_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -march=i586 is set because the default emits CMOV and FCOMI, which a K6
# lacks. There is no C runtime and no unwinding, as the program has its own
# entry point and reports errors as values. -ffloat-store makes a float
# round to 32 bits wherever it is stored, as the x87 keeps more otherwise
# and GCC's C++ has no -fexcess-precision=standard.
set(ZARMO_WIN32_FLAGS
    "-Os -march=i586 -mtune=k6 -ffreestanding -ffloat-store \
-fno-asynchronous-unwind-tables -fno-stack-protector -mpreferred-stack-boundary=2 \
-ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${ZARMO_WIN32_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT
    "${ZARMO_WIN32_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "-march=i586")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-nostdlib -nostartfiles -mwindows -Wl,--subsystem,windows:4.0 \
-Wl,--disable-dynamicbase -Wl,--disable-nxcompat -Wl,--disable-reloc-section \
-Wl,--no-insert-timestamp -Wl,--gc-sections -s")
