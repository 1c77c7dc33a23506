# SPDX-License-Identifier: MIT
# Debian packages of the install components, split as distributions split a library:
#
#   libmarrowvale0     runtime      the shared libraries (their SOVERSION in the name)
#   libmarrowvale-dev  development  headers, link names, the CMake and pkg-config files
#   marrowvale         tool         the marrowvale program, its manual page and completion
#
# Made from a build with BUILD_SHARED_LIBS=ON and the prefix /usr (the package preset):
#   cmake --preset package && cmake --build --preset package && cpack --preset package
# Dependencies on other packages (libc6, libstdc++6, libfmt9) come from dpkg-shlibdeps; those
# between these three are fixed at this version.
set(marrowvale_runtime_package "libmarrowvale${MARROWVALE_SOVERSION}")
set(marrowvale_package_version "${PROJECT_VERSION}-1")

set(CPACK_PACKAGE_NAME marrowvale)
set(CPACK_PACKAGE_VENDOR "The marrowvale developers")
set(CPACK_PACKAGE_CONTACT "The marrowvale developers <marrowvale@users.noreply.invalid>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${marrowvale_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${marrowvale_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(TARGET marrowvale)
  list(APPEND CPACK_COMPONENTS_ALL tool)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file and ldconfig run on install, for the one package that holds shared libraries.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
# The tool links the runtime package's libraries, found in this build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  "${marrowvale_BINARY_DIR}/libs/archive" "${marrowvale_BINARY_DIR}/libs/common"
  "${marrowvale_BINARY_DIR}/libs/formats" "${marrowvale_BINARY_DIR}/libs/selections")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://marrowvale.invalid")

# Each description: a summary line, then the text under it (CPack indents it as Debian's control
# files want).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "${marrowvale_runtime_package}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Reads packed data archives and their motion tables: shared libraries
The archive library: the header, the directory tree, block chains and decompression of
portal.dat archives, opened read-only with every byte treated as untrusted, and the reader of
the motion tables they hold; the formats library, which writes a motion table as JSON, as a
Graphviz graph and as the inspection report.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libmarrowvale-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${marrowvale_runtime_package} (= ${marrowvale_package_version}), libfmt-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "Reads packed data archives and their motion tables: development files
Headers, link names, the CMake package (find_package(marrowvale)) and the pkg-config file
(marrowvale.pc) of the archive library and the formats library.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME marrowvale)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS
  "${marrowvale_runtime_package} (= ${marrowvale_package_version})")
set(CPACK_COMPONENT_TOOL_DESCRIPTION
  "Lists, extracts and verifies packed data archives (portal.dat)
The marrowvale program: lists, extracts and checks the files of an archive, salvages what a
damaged directory still reaches, and shows any motion table as a report, JSON or a graph.")

# Each package carries the licence where Debian looks for it; a plain install leaves it out.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${component}" upper)
  install(FILES "${marrowvale_SOURCE_DIR}/LICENSE"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}"
    RENAME copyright COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
