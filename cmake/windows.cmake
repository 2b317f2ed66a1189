# windows.cmake - what the Windows build adds: Windows 7 and later, one
# statically linked pewrol.exe (only system DLLs beside it), the wide
# arguments from shell32, and the ZIP package.
add_compile_definitions(_WIN32_WINNT=0x0601)
add_link_options(-static)
# GCC 12 warns of overlapping copies deep in std::string at -O2, wrongly (its bug 105329).
add_compile_options(-Wno-restrict)

function(pewrol_windows_package)
  target_link_libraries(pewrol PRIVATE shell32)
  install(TARGETS pewrol RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/stmarks.txt DESTINATION examples)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME "pewrol-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
  include(CPack)
endfunction()
