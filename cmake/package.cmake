# The release: dist/Tallowick-<version>-win32.zip, made with CPack's ZIP
# generator from a Windows build (scripts/package). One folder holds the three
# programs, the user's guide in Chinese, the licence, the samples and
# SHA256SUMS. The sample tables are built by a tabletool that runs on the build
# machine (TALLOWICK_HOST_TABLETOOL; scripts/package builds one).
set(TALLOWICK_HOST_TABLETOOL "" CACHE FILEPATH "tabletool for the build machine, to build the sample tables")

set(release_dir ${CMAKE_BINARY_DIR}/release)
set(guide ${release_dir}/使用说明.txt)
set(samples_dir ${release_dir}/示例)
set(sample_tables ${samples_dir}/对白编号.dat ${samples_dir}/对白编号.EDT
                  ${samples_dir}/人名编号.dat ${samples_dir}/人名编号.EDT)  # texts in the side files

# The guide is kept as plain UTF-8 with LF line ends; Windows' Notepad gets a
# byte order mark and CR LF.
add_custom_command(OUTPUT ${guide}
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/docs/使用说明.txt -DOUT=${guide}
          -DTALLOWICK_VERSION=${PROJECT_VERSION}
          -P ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/使用说明.txt ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
  COMMENT "使用说明.txt with a byte order mark and CR LF"
  VERBATIM)

# The programs as the release ships them: stripped, each with a link (name and
# CRC-32) to its debug information, which goes into a zip of its own beside
# the release (scripts/package): a crash address can then be read without
# shipping a megabyte of symbols to every player.
set(release_programs "")
set(debug_files "")
file(MAKE_DIRECTORY ${release_dir}/programs ${release_dir}/debug)
foreach(program Tallowick tabletool transcript)
  set(shipped ${release_dir}/programs/${program}.exe)
  set(debug ${release_dir}/debug/${program}.exe.debug)
  add_custom_command(OUTPUT ${shipped} ${debug}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${program}> ${debug}
    COMMAND ${CMAKE_OBJCOPY} --strip-all $<TARGET_FILE:${program}> ${shipped}
    # Run in the debug folder: the link holds the file's name only.
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${program}.exe.debug ${shipped}
    WORKING_DIRECTORY ${release_dir}/debug
    DEPENDS ${program}
    COMMENT "${program}.exe stripped, its debug information apart"
    VERBATIM)
  list(APPEND release_programs ${shipped})
  list(APPEND debug_files ${debug})
endforeach()

if(TALLOWICK_HOST_TABLETOOL)
  # The line table keys are floats, as in the game's own tables (scripts/demo).
  add_custom_command(OUTPUT ${sample_tables}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${samples_dir}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${sample_tables}
    COMMAND ${TALLOWICK_HOST_TABLETOOL} build ${samples_dir}/对白编号.dat ${PROJECT_SOURCE_DIR}/samples/lines.tsv --key float
    COMMAND ${TALLOWICK_HOST_TABLETOOL} build ${samples_dir}/人名编号.dat ${PROJECT_SOURCE_DIR}/samples/names.tsv
    DEPENDS ${PROJECT_SOURCE_DIR}/samples/lines.tsv ${PROJECT_SOURCE_DIR}/samples/names.tsv
    COMMENT "Sample tables with ${TALLOWICK_HOST_TABLETOOL}"
    VERBATIM)
  add_custom_target(release_files DEPENDS ${guide} ${sample_tables} ${release_programs} ${debug_files})
else()
  add_custom_target(release_files
    COMMAND ${CMAKE_COMMAND} -E echo "release_files: set TALLOWICK_HOST_TABLETOOL (scripts/package does)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

install(PROGRAMS ${release_programs} DESTINATION .)
install(FILES ${guide} ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(FILES ${sample_tables}
              ${PROJECT_SOURCE_DIR}/samples/lines.tsv
              ${PROJECT_SOURCE_DIR}/samples/names.tsv
              ${PROJECT_SOURCE_DIR}/samples/scene.txt
              ${PROJECT_SOURCE_DIR}/samples/雨夜客栈-提取.ini
              ${PROJECT_SOURCE_DIR}/samples/第二晚-提取.ini
        DESTINATION 示例)

# cpack builds the `preinstall` target first, which would otherwise build
# everything (the Windows tests included); scripts/package builds what the
# zip holds itself.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tallowick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_PACKAGE_FILE_NAME Tallowick-${PROJECT_VERSION}-win64)
else()
  set(CPACK_PACKAGE_FILE_NAME Tallowick-${PROJECT_VERSION}-win32)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES OFF)
# Stamps every staged file and folder with SOURCE_DATE_EPOCH and writes
# SHA256SUMS, after the staging install and before the zip is written.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_finish.cmake)
# Puts the zip's entries in the order of their names.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_sort.cmake)
include(CPack)
