# Run by CPack after it has staged the release folder and before it writes the
# zip (CPACK_PRE_BUILD_SCRIPTS). Two things make the zip the same bytes from
# any checkout of the same commit:
# - every staged file and folder gets the time SOURCE_DATE_EPOCH (the commit's
#   time, set by scripts/package), since the zip stores each entry's time;
# - SHA256SUMS lists every other file of the folder, sorted by path, in the
#   format `sha256sum -c` reads.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "package: set SOURCE_DATE_EPOCH to the commit's time (scripts/package does)")
endif()
# The staging folder is the zip's one folder (CPACK_INCLUDE_TOPLEVEL_DIRECTORY).
set(folder ${CPACK_TEMPORARY_DIRECTORY})
if(NOT IS_DIRECTORY ${folder})
  message(FATAL_ERROR "package: no staged folder ${folder}")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(sums "")
foreach(file ${files})
  file(SHA256 ${folder}/${file} hash)
  string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE ${folder}/SHA256SUMS "${sums}")

execute_process(COMMAND find ${folder} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                RESULT_VARIABLE touched)
if(NOT touched EQUAL 0)
  message(FATAL_ERROR "package: could not set the staged files' times")
endif()
