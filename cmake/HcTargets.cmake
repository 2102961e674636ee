# How the project's targets are put together: which headers each library
# shows, the warnings our own code is built with, and the probes that
# prove a library cannot reach past what it links.

# --- Header views --------------------------------------------------------
# A library shows the targets that link it only its public headers, at the
# path they are included by ("engine/engine.h"); its own sources, and the
# tests and benchmarks that link <target>_internals, see all of its
# headers. Each view is a folder of links in the build tree, so that a file
# including another library's internal header, or a library including one
# it does not link, fails to compile: the folders of the sources are never
# include folders themselves.
#
#   hc_header_views(<target> <prefix> [RECURSE] [BASE <folder>] PUBLIC <header>...)
#
# <prefix> is the path the headers are included under; headers are named
# relative to BASE (default: the current source folder). RECURSE takes the headers of the
# sub-folders into the internal view too.
function(hc_header_views target prefix)
  cmake_parse_arguments(ARG "RECURSE" "BASE" "PUBLIC" ${ARGN})
  set(base ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_BASE)
    set(base ${ARG_BASE})
  endif()
  set(public_root ${CMAKE_BINARY_DIR}/include/public/${target})
  set(internal_root ${CMAKE_BINARY_DIR}/include/internal/${target})
  # Built afresh at each configure: a header that left the list, or the
  # folder, leaves its view too.
  file(REMOVE_RECURSE ${public_root} ${internal_root})
  foreach(header ${ARG_PUBLIC})
    if(NOT EXISTS ${base}/${header})
      message(FATAL_ERROR "${target}: public header ${header} does not exist")
    endif()
    _hc_link_header(${base}/${header} ${public_root}/${prefix}/${header})
  endforeach()
  if(ARG_RECURSE)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${base} ${base}/*.h)
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${base} ${base}/*.h)
  endif()
  foreach(header ${headers})
    _hc_link_header(${base}/${header} ${internal_root}/${prefix}/${header})
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${internal_root})
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${public_root}> PRIVATE ${internal_root})
    add_library(${target}_internals INTERFACE)
    target_include_directories(${target}_internals INTERFACE ${internal_root})
    target_link_libraries(${target}_internals INTERFACE ${target})
  endif()
endfunction()

function(_hc_link_header source link)
  get_filename_component(folder ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${source} ${link} SYMBOLIC)
endfunction()

# --- Warnings ------------------------------------------------------------
# Our own code only: Qt, GoogleTest and the other libraries come in as
# system headers. HC_WARNINGS_AS_ERRORS is on in the test command, so that
# a new warning fails CI; a user building with another compiler is not
# stopped by a warning it adds.
option(HC_WARNINGS_AS_ERRORS "Treat the compiler's warnings on our own code as errors" OFF)
add_library(hc_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(flags -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 sees overlapping copies in inlined std::string code that cannot
    # overlap (its bug 105651).
    list(APPEND flags -Wno-restrict)
  endif()
  if(HC_WARNINGS_AS_ERRORS)
    list(APPEND flags -Werror)
  endif()
  # C++ only: the Windows resource scripts are compiled too.
  target_compile_options(hc_warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:${flags}>")
endif()

# Every target of our own code in the current folder gets the warnings.
function(hc_our_code)
  foreach(target ${ARGN})
    target_link_libraries(${target} PRIVATE hc_warnings)
  endforeach()
endfunction()

# --- Boundary probes -----------------------------------------------------
# A probe is one file including one header, compiled with what <view>
# gives; the test passes only when the compiler cannot find the header (a
# probe that is allowed is built with the rest, and so must compile).
#
#   hc_boundary_probe(<name> <view> <header> [ALLOWED])
function(hc_boundary_probe name view header)
  cmake_parse_arguments(ARG "ALLOWED" "" "" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/boundary_probes/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  set(target boundary_${name})
  if(ARG_ALLOWED)
    add_library(${target} OBJECT ${source})
  else()
    add_library(${target} OBJECT EXCLUDE_FROM_ALL ${source})
    add_test(NAME ${target}
      COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
    # The probe fails for the right reason: its header is out of sight.
    set_tests_properties(${target} PROPERTIES
      PASS_REGULAR_EXPRESSION "${header}: No such file or directory"
      RESOURCE_LOCK build_tree)
  endif()
  target_link_libraries(${target} PRIVATE ${view})
endfunction()
