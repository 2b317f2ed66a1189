# windows.cmake - what the Windows build adds: Windows 7 and later, one
# statically linked pewrol.exe (only system DLLs beside it) with its version
# resource and application manifest, the wide arguments from shell32, and
# the ZIP package.
target_compile_definitions(pewrol_build_options INTERFACE _WIN32_WINNT=0x0601)
target_link_options(pewrol_build_options INTERFACE -static)
# GCC 12 warns of overlapping copies deep in std::string at -O2, wrongly (its bug 105329).
target_compile_options(pewrol_build_options INTERFACE -Wno-restrict)
# GCC keeps the stack 16-byte aligned on Windows, yet may spill a 32-byte
# (AVX2) value of the scans that use it with an aligned move, which faults
# there (its bug 54412): the assembler writes every aligned vector move as the
# unaligned one, as quick on aligned data.
target_compile_options(pewrol_build_options INTERFACE -Wa,-muse-unaligned-vector-move)
enable_language(RC)

# What the version resource and the manifest say: the project's version in
# Windows' four numbers, the copyright line of the licence.
set(pewrol_file_version "")
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    string(APPEND pewrol_file_version ".0")
  else()
    string(APPEND pewrol_file_version ".${PROJECT_VERSION_${part}}")
  endif()
endforeach()
string(SUBSTRING "${pewrol_file_version}" 1 -1 pewrol_file_version)
string(REPLACE "." "," pewrol_file_version_commas "${pewrol_file_version}")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE pewrol_copyright REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\([cC]\\) [0-9, -]+ " "" pewrol_copyright_holder "${pewrol_copyright}")
set(pewrol_description "Church directory to card file converter")

function(pewrol_windows_package)
  target_link_libraries(pewrol PRIVATE shell32)
  set(dir ${PROJECT_SOURCE_DIR}/packaging/windows)
  configure_file(${dir}/pewrol.manifest.in pewrol.manifest @ONLY)
  configure_file(${dir}/pewrol.rc.in pewrol.rc @ONLY)
  target_sources(pewrol PRIVATE ${PROJECT_BINARY_DIR}/pewrol.rc)
  set_source_files_properties(${PROJECT_BINARY_DIR}/pewrol.rc PROPERTIES
                              OBJECT_DEPENDS ${PROJECT_BINARY_DIR}/pewrol.manifest)

  # The ZIP: the program, the web page beside it, a README for Windows users
  # and the licence, both with Windows' line ends, and the sample.
  install(TARGETS pewrol RUNTIME DESTINATION .)
  set(title "pewrol ${PROJECT_VERSION} for Windows")
  string(LENGTH "${title}" n)
  string(REPEAT "=" ${n} pewrol_title_rule)
  file(READ ${dir}/README.txt.in readme)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/README.txt.in ${PROJECT_SOURCE_DIR}/LICENSE)
  if(PEWROL_WEB_PAGE)  # the lines about the page, marked @PAGE@, only with the page
    string(REPLACE "@PAGE@" "" readme "${readme}")
    install(FILES ${PEWROL_WEB_PAGE} DESTINATION . RENAME pewrol.html)
  else()
    string(REGEX REPLACE "@PAGE@[^\n]*\n" "" readme "${readme}")
  endif()
  string(CONFIGURE "${readme}" readme @ONLY)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  foreach(text readme licence)
    string(REPLACE "\n" "\r\n" ${text} "${${text}}")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${readme}")
  file(WRITE ${PROJECT_BINARY_DIR}/LICENSE.txt "${licence}")
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/stmarks.txt DESTINATION examples)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME "pewrol-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
  include(CPack)
endfunction()
