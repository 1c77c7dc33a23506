# SPDX-License-Identifier: MIT
# What `cmake --install` puts in the prefix: the libraries (archives, or shared libraries with
# BUILD_SHARED_LIBS), their public headers, a CMake package (find_package(marrowvale CONFIG) gives
# marrowvale::dat, marrowvale::common and marrowvale::formats) and the pkg-config file marrowvale.pc; the marrowvale
# program with its manual page and bash completion. Both package files find the rest of the
# install tree relative to themselves, so a tree installed with --prefix or moved still works.
#
# Each file belongs to one component, as distributions split a library into packages: runtime
# (the shared libraries a program needs to run), development (headers, archives, the link names
# and both package files), tool (the program) and python (the Python package, when built).
# cmake/Packaging.cmake makes a Debian package of each.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(marrowvale_cmake_dir "${CMAKE_INSTALL_LIBDIR}/cmake/marrowvale")

install(TARGETS marrowvale_common marrowvale_dat marrowvale_formats
  EXPORT marrowvale_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY
  "${marrowvale_SOURCE_DIR}/libs/common/include/marrowvale_common"
  "${marrowvale_SOURCE_DIR}/libs/archive/include/marrowvale_dat"
  "${marrowvale_SOURCE_DIR}/libs/formats/include/marrowvale_formats"
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
# The export macros, generated for this build's kind of library.
foreach(library IN ITEMS marrowvale_common marrowvale_dat marrowvale_formats)
  get_target_property(export_header ${library}_objects MARROWVALE_EXPORT_HEADER)
  install(FILES "${export_header}" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${library}
          COMPONENT development)
endforeach()
# marrowvale::selections, over marrowvale::dat: which files and which archive a program reads.
install(TARGETS marrowvale_selections
  EXPORT marrowvale_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY "${marrowvale_SOURCE_DIR}/libs/selections/include/marrowvale_selections"
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
get_target_property(export_header marrowvale_selections_objects MARROWVALE_EXPORT_HEADER)
install(FILES "${export_header}" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/marrowvale_selections
        COMPONENT development)
install(EXPORT marrowvale_targets
  NAMESPACE marrowvale::
  FILE marrowvaleTargets.cmake
  DESTINATION ${marrowvale_cmake_dir}
  COMPONENT development)

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/marrowvaleConfig.cmake.in"
  "${marrowvale_BINARY_DIR}/marrowvaleConfig.cmake"
  INSTALL_DESTINATION ${marrowvale_cmake_dir})
write_basic_package_version_file(
  "${marrowvale_BINARY_DIR}/marrowvaleConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${marrowvale_BINARY_DIR}/marrowvaleConfig.cmake"
  "${marrowvale_BINARY_DIR}/marrowvaleConfigVersion.cmake"
  DESTINATION ${marrowvale_cmake_dir}
  COMPONENT development)

# pkg-config: the prefix relative to the .pc file's own folder. A static marrowvale_dat needs
# {fmt} at link time, so {fmt} is a public requirement then and a private one for a shared build.
# marrowvale_common is linked only once it is a compiled library; the formats, above the archive
# library, come first.
set(pc_libs "-lmarrowvale_formats -lmarrowvale_dat")
get_target_property(common_type marrowvale_common TYPE)
if(NOT common_type STREQUAL "INTERFACE_LIBRARY")
  string(APPEND pc_libs " -lmarrowvale_common")
endif()
# Before the library it links.
string(PREPEND pc_libs "-lmarrowvale_selections ")
get_target_property(dat_type marrowvale_dat TYPE)
if(dat_type STREQUAL "STATIC_LIBRARY")
  set(pc_requires "Requires: fmt")
  set(pc_cflags
      " -DMARROWVALE_COMMON_STATIC_DEFINE -DMARROWVALE_DAT_STATIC_DEFINE -DMARROWVALE_FORMATS_STATIC_DEFINE")
else()
  set(pc_requires "Requires.private: fmt")
  set(pc_cflags "")
endif()
get_target_property(selections_type marrowvale_selections TYPE)
if(selections_type STREQUAL "STATIC_LIBRARY")
  string(APPEND pc_cflags " -DMARROWVALE_SELECTIONS_STATIC_DEFINE")
endif()
set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${pc_dir}")
  set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH pc_prefix_from_pc_dir "/prefix/${pc_dir}" "/prefix")
  string(REGEX REPLACE "/$" "" pc_prefix_from_pc_dir "${pc_prefix_from_pc_dir}")
  set(pc_prefix "\${pcfiledir}/${pc_prefix_from_pc_dir}")
endif()
# Absolute include and library folders are kept as they are.
foreach(kind IN ITEMS INCLUDEDIR LIBDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(pc_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file("${CMAKE_CURRENT_LIST_DIR}/marrowvale.pc.in" "${marrowvale_BINARY_DIR}/marrowvale.pc"
               @ONLY)
install(FILES "${marrowvale_BINARY_DIR}/marrowvale.pc" DESTINATION ${pc_dir}
        COMPONENT development)

# The command-line tool, when this build has it, with its manual page and bash completion.
if(TARGET marrowvale)
  install(TARGETS marrowvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  install(FILES "${marrowvale_SOURCE_DIR}/apps/marrowvale/doc/marrowvale.1"
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES "${marrowvale_SOURCE_DIR}/apps/marrowvale/completion/marrowvale"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT tool)
endif()

include("${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake")
