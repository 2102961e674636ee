# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads
# flavour, for std::thread). Libraries built for Windows by the project's
# scripts live below HC_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HC_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HC_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HC_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${HC_MINGW}-windres)

if(NOT HC_WINDOWS_PREFIX AND DEFINED ENV{HC_WINDOWS_PREFIX})
  set(HC_WINDOWS_PREFIX $ENV{HC_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${HC_MINGW} ${HC_WINDOWS_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HC_WINDOWS_PREFIX HC_STATIC_RUNTIME)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for Windows libraries only.
set(ENV{PKG_CONFIG_LIBDIR} "${HC_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Programs that carry their C and C++ runtimes run anywhere (under Wine too)
# without DLLs beside them. Builds that link Qt's DLLs share the runtime DLLs
# instead (HC_STATIC_RUNTIME=OFF).
if(NOT DEFINED HC_STATIC_RUNTIME)
  set(HC_STATIC_RUNTIME ON)
endif()
if(HC_STATIC_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
