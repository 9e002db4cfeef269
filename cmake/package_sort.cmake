# Run by CPack after it has written the zip (CPACK_POST_BUILD_SCRIPTS): CPack
# adds the files in the order the file system lists them, which is not the same
# everywhere; sort_zip.py puts the entries in the order of their names.
find_program(PYTHON3 python3 REQUIRED)
foreach(package ${CPACK_PACKAGE_FILES})
  execute_process(COMMAND ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/sort_zip.py ${package} RESULT_VARIABLE sorted)
  if(NOT sorted EQUAL 0)
    message(FATAL_ERROR "package: could not sort the entries of ${package}")
  endif()
endforeach()
