# SPDX-License-Identifier: MIT
include(GenerateExportHeader)

# marrowvale_add_library(<name> [STATIC | SHARED | INSTALLED]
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
# for instance). Without a type, BUILD_SHARED_LIBS decides.
#
# INSTALLED: a library that others link, installed with its headers. BUILD_SHARED_LIBS decides its
# type; shared, it exports only what its headers mark with MARROWVALE_<NAME>_EXPORT, from the
# generated <marrowvale_<name>/export.hpp>, and carries the project's version and SOVERSION
# MARROWVALE_SOVERSION. Its sources are compiled once, with position-independent code, into the
# object library marrowvale_<name>_objects, which the library is linked from and which tests that
# reach the library's private parts link whole.
function(marrowvale_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "STATIC;SHARED;INSTALLED;NO_HEADERS" "INCLUDE_ROOT"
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
  if(NOT arg_INSTALLED)
    add_library(${target} ${type} ${arg_SOURCES})
    marrowvale_library_settings(${target})
  else()
    set(objects ${target}_objects)
    add_library(${objects} OBJECT ${arg_SOURCES})
    marrowvale_library_settings(${objects})
    set_target_properties(${objects} PROPERTIES
      POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # The header lies in the build tree, beside the public headers when installed.
    set(generated_root "${CMAKE_CURRENT_BINARY_DIR}/generated_include")
    generate_export_header(${objects}
      BASE_NAME ${target}
      EXPORT_FILE_NAME "${generated_root}/${target}/export.hpp")
    target_include_directories(${objects} PUBLIC $<BUILD_INTERFACE:${generated_root}>)
    set_property(TARGET ${objects} PROPERTY MARROWVALE_EXPORT_HEADER
                 "${generated_root}/${target}/export.hpp")

    add_library(${target} ${type} $<TARGET_OBJECTS:${objects}>)
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    marrowvale_library_settings(${target})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${generated_root}>)
    get_target_property(built_as ${target} TYPE)
    if(built_as STREQUAL "STATIC_LIBRARY")
      # Nothing to export from an archive: the macro is left empty, here and for its users.
      string(TOUPPER "${target}_STATIC_DEFINE" static_define)
      target_compile_definitions(${objects} PUBLIC ${static_define})
      target_compile_definitions(${target} PUBLIC ${static_define})
    else()
      set_target_properties(${target} PROPERTIES
        VERSION ${PROJECT_VERSION} SOVERSION ${MARROWVALE_SOVERSION})
    endif()
  endif()
  add_library(marrowvale::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
endfunction()

# The include folders, standard and dependencies the library's sources and users share.
macro(marrowvale_library_settings library)
  if(arg_INCLUDE_ROOT)
    target_include_directories(${library} PUBLIC $<BUILD_INTERFACE:${arg_INCLUDE_ROOT}>)
  endif()
  if(arg_PRIVATE_INCLUDE)
    target_include_directories(${library} PRIVATE ${arg_PRIVATE_INCLUDE})
  endif()
  target_compile_features(${library} PUBLIC cxx_std_23)
  target_link_libraries(${library} PUBLIC ${arg_PUBLIC_DEPS} PRIVATE ${arg_PRIVATE_DEPS})
  marrowvale_warnings(${library})
endmacro()
