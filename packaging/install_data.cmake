# Run by `cmake --install` (and cpack): installs the game's data/ and data2/
# from ORV_DATA_SOURCE into ORV_DATA_DESTINATION, each file once. The game
# reads data/<folder>/<name>.<ext> from its scrambled copy
# data2/<folder>/<name>.code whenever that copy is there, so a plain file with
# a copy is never read and stays in the build folder only. What is left out
# follows what data2/ holds at install time, never a list of names.
if(IS_ABSOLUTE "${ORV_DATA_DESTINATION}")
  set(destination "${ORV_DATA_DESTINATION}")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${ORV_DATA_DESTINATION}")
endif()
foreach(folder data data2)
  if(NOT IS_DIRECTORY "${ORV_DATA_SOURCE}/${folder}")
    message(FATAL_ERROR "${ORV_DATA_SOURCE}/${folder}: no such folder; build the game before installing it")
  endif()
endforeach()

# The name the game gives the scrambled copy of a data/ file: its extension
# (from the last dot of the file's name) replaced by "code", or "code"
# appended to a name without one.
function(orv_scrambled_name path out)
  string(FIND "${path}" "." dot REVERSE)
  string(FIND "${path}" "/" slash REVERSE)
  if(dot GREATER slash)
    string(SUBSTRING "${path}" 0 ${dot} stem)
    set(${out} "${stem}.code" PARENT_SCOPE)
  else()
    set(${out} "${path}code" PARENT_SCOPE)
  endif()
endfunction()

# Installs the listed files (paths relative to `from`), one call a folder.
# A macro, not a function: file(INSTALL) records each file in the install
# manifest of the scope it runs in.
macro(orv_install_files from to files)
  set(_orv_sorted ${files})
  list(SORT _orv_sorted)
  set(_orv_at "")
  set(_orv_batch "")
  foreach(_orv_path IN LISTS _orv_sorted)
    get_filename_component(_orv_dir "${_orv_path}" DIRECTORY)
    if(NOT _orv_dir STREQUAL "")
      string(PREPEND _orv_dir "/")
    endif()
    if(NOT _orv_dir STREQUAL _orv_at AND NOT _orv_batch STREQUAL "")
      file(INSTALL DESTINATION "${to}${_orv_at}" TYPE FILE FILES ${_orv_batch}
           PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      set(_orv_batch "")
    endif()
    set(_orv_at "${_orv_dir}")
    list(APPEND _orv_batch "${from}/${_orv_path}")
  endforeach()
  if(NOT _orv_batch STREQUAL "")
    file(INSTALL DESTINATION "${to}${_orv_at}" TYPE FILE FILES ${_orv_batch}
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endmacro()

set(plain "")
set(scrambled "")
set(left_out 0)
foreach(folder data data2)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ORV_DATA_SOURCE}/${folder}"
       "${ORV_DATA_SOURCE}/${folder}/*")
  # The asset generator's mark of a finished run is no game file.
  list(FILTER files EXCLUDE REGEX "(^|/)\\.assetpack-stamp$")
  if(folder STREQUAL "data2")
    set(scrambled ${files})
    continue()
  endif()
  foreach(path IN LISTS files)
    orv_scrambled_name("${path}" copy)
    if(EXISTS "${ORV_DATA_SOURCE}/data2/${copy}" AND NOT IS_DIRECTORY "${ORV_DATA_SOURCE}/data2/${copy}")
      math(EXPR left_out "${left_out} + 1")
    else()
      list(APPEND plain "${path}")
    endif()
  endforeach()
endforeach()
orv_install_files("${ORV_DATA_SOURCE}/data" "${destination}/data" "${plain}")
orv_install_files("${ORV_DATA_SOURCE}/data2" "${destination}/data2" "${scrambled}")
message(STATUS "Left out: ${left_out} files of data/ that the game reads from their scrambled copies in data2/")
