# marrowvale_add_library(<name> [STATIC | SHARED]
#                        SOURCES <file>...
#                        [INCLUDE_ROOT <dir> | NO_HEADERS]
#                        [PRIVATE_INCLUDE <dir>...]
#                        [PUBLIC_DEPS <target>...]
#                        [PRIVATE_DEPS <target>...])
#
# Makes the library marrowvale_<name>, alias marrowvale::<name>, in C++23 with our warnings. Its
# one public include root, INCLUDE_ROOT (default: include/ beside the calling CMakeLists.txt), holds
# only the library's own public headers, in a folder named after the library, so that dependents
# write <that_folder/header.hpp> and see nothing else of it. Private headers stay beside the sources
# and are reached through PRIVATE_INCLUDE. NO_HEADERS: the library has no public headers (a main()
# for instance). Without STATIC or SHARED, BUILD_SHARED_LIBS decides.
function(marrowvale_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "STATIC;SHARED;NO_HEADERS" "INCLUDE_ROOT"
                        "SOURCES;PRIVATE_INCLUDE;PUBLIC_DEPS;PRIVATE_DEPS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR
      "marrowvale_add_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "marrowvale_add_library(${name}): no SOURCES")
  endif()
  if(NOT arg_INCLUDE_ROOT AND NOT arg_NO_HEADERS)
    set(arg_INCLUDE_ROOT "${CMAKE_CURRENT_SOURCE_DIR}/include")
  endif()
  if(arg_INCLUDE_ROOT AND NOT IS_DIRECTORY "${arg_INCLUDE_ROOT}")
    message(FATAL_ERROR "marrowvale_add_library(${name}): no include root ${arg_INCLUDE_ROOT}")
  endif()

  set(type "")
  if(arg_STATIC)
    set(type STATIC)
  elseif(arg_SHARED)
    set(type SHARED)
  endif()

  set(target marrowvale_${name})
  add_library(${target} ${type} ${arg_SOURCES})
  add_library(marrowvale::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  if(arg_INCLUDE_ROOT)
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${arg_INCLUDE_ROOT}>)
  endif()
  if(arg_PRIVATE_INCLUDE)
    target_include_directories(${target} PRIVATE ${arg_PRIVATE_INCLUDE})
  endif()
  target_compile_features(${target} PUBLIC cxx_std_23)
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC_DEPS} PRIVATE ${arg_PRIVATE_DEPS})
  marrowvale_warnings(${target})
endfunction()
