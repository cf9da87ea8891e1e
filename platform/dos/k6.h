/* The processor facts the DOS programs' assembly and C++ share: the
   K6-2+/K6-III+ power-management register (EPMR), written with WRMSR. */
#pragma once

#define ZARMO_EPMR 0xC0000086
