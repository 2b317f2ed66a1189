# debian.cmake - what the Debian package (PEWROL_DEB, the package preset)
# adds: Debian's build flags, the files laid out as Debian asks (the man page
# and the changelog gzipped, the licence as the copyright file, the program
# stripped as Debian strips it) and the .deb itself.

# The flags Debian builds its packages with, as dpkg-buildflags gives them,
# with all of its hardening: fortified C library calls, the stack protector,
# PIE, and relocations made read-only once resolved at start (relro, bindnow).
# A packager's own DEB_BUILD_MAINT_OPTIONS and DEB_*FLAGS_APPEND still count;
# the build type's flags (-O3 -DNDEBUG in a Release build) come after them.
find_program(PEWROL_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}"
                          ${PEWROL_DPKG_BUILDFLAGS} --get ${kind}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}  # -ffile-prefix-map maps the sources to "."
                  OUTPUT_VARIABLE pewrol_deb_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(PREPEND CMAKE_CXX_FLAGS "${pewrol_deb_CPPFLAGS} ${pewrol_deb_CXXFLAGS} ")
string(PREPEND CMAKE_EXE_LINKER_FLAGS "${pewrol_deb_LDFLAGS} ")

# The package's Maintainer: whoever builds it, "Name <address>". Debian's own
# tools take it from DEBFULLNAME and DEBEMAIL, and so does this when it is
# not set (at every configure run: the cache keeps only what was set).
set(PEWROL_MAINTAINER "" CACHE STRING "The Debian package's Maintainer: Name <address>")
set(pewrol_maintainer "${PEWROL_MAINTAINER}")
if(NOT pewrol_maintainer AND "$ENV{DEBEMAIL}" MATCHES "<")
  set(pewrol_maintainer "$ENV{DEBEMAIL}")
elseif(NOT pewrol_maintainer AND DEFINED ENV{DEBEMAIL})
  set(pewrol_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
if(NOT pewrol_maintainer MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "The Debian package needs a maintainer, a name and an address (\"${pewrol_maintainer}\" is "
                      "not one): set PEWROL_MAINTAINER to \"Your Name <you@example.org>\", or DEBFULLNAME and "
                      "DEBEMAIL in the environment")
endif()

function(pewrol_debian_package)
  # The program stripped as Debian's own packages are, its compiler notes too.
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                        \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/pewrol\"
                                COMMAND_ERROR_IS_FATAL ANY)")

  find_program(GZIP gzip REQUIRED)
  add_custom_command(OUTPUT pewrol.1.gz
                     COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/pewrol.1 > pewrol.1.gz
                     DEPENDS pewrol.1 VERBATIM)
  install(FILES ${PROJECT_BINARY_DIR}/pewrol.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The changelog, signed by the maintainer. Its first entry is this version's:
  # a new version needs its entry before it can be packaged.
  set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
  file(STRINGS ${changelog} first LIMIT_COUNT 1)
  if(NOT first MATCHES "^pewrol \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog begins with \"${first}\": "
                        "add an entry for pewrol ${PROJECT_VERSION} at its top")
  endif()
  set(maintainer "${pewrol_maintainer}")
  configure_file(${changelog} changelog @ONLY)
  add_custom_command(OUTPUT changelog.gz
                     COMMAND ${GZIP} -9n -c ${PROJECT_BINARY_DIR}/changelog > changelog.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  add_custom_target(debian_docs ALL DEPENDS pewrol.1.gz changelog.gz)

  # The copyright file in Debian's machine-readable form, around the licence.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REGEX REPLACE "\n" "\n " licence "${licence}")
  file(WRITE ${PROJECT_BINARY_DIR}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: pewrol\n\nFiles: *\nCopyright: 2026 The pewrol developers\nLicense: MIT\n ${licence}\n")
  install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # What lintian reports and the package means: see the file.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pewrol)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME pewrol)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${pewrol_maintainer}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a printed church directory into card files, CSV, vCard and more")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "pewrol reads a church membership directory that another program printed to a
plain-text file (pages of households in fixed columns) and writes a card file
for the Windows 3.x card index accessory, one card per household in directory
order: the surname and first names on the index line, the address on the left
and the children on the right.
.
It writes the same households for the programs an office has: CSV for a
spreadsheet (one row per household, or per person for church management
programs), vCard contacts, an Excel workbook, JSON, and PDF files to print:
mailing labels on the common label sheets and a printed directory. A failed
run never leaves a half-written file.")
  if(PEWROL_WEB_PAGE)
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
The same converter comes as a web page, /usr/share/pewrol/pewrol.html, for
those who would rather not use a terminal: it opens in a browser from the
disk and sends nothing anywhere.")
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  include(CPack)
endfunction()
