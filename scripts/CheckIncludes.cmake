# Reads every #include "folder/..." line of the program's sources and fails
# on an edge that points up the layers (or sideways where no edge is
# allowed). Lowest first:
#   base ; host, model ; console, elements ; search ; formats ;
#   scheduler, cli, updater
# The allowed folders of each folder are listed below; since every list
# names only lower floors, no cycle between folders can pass.
# It also fails on a call of the system's file or signal functions outside
# host/ (the one floor for files, temporaries and signals).
# Run: cmake -DSOURCE_DIR=<tree> -P scripts/CheckIncludes.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

set(allowed_base "")
set(allowed_host "base")
set(allowed_model "base")
set(allowed_console "base;host")
set(allowed_elements "base;host;model;console")
set(allowed_search "base;model;elements")
set(allowed_formats "base;model;elements;search")
set(allowed_scheduler "base;host;model;console;elements;search;formats")
set(allowed_cli "base;host;model;console;elements;search;formats")
set(allowed_updater "base;host;console;elements")
set(folders base host model console elements search formats scheduler cli updater)

set(faults 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" target "${line}")
      if(NOT target MATCHES "/")
        continue()  # a header beside the file, in the same folder
      endif()
      string(REGEX REPLACE "/.*$" "" target_folder "${target}")
      if(target_folder STREQUAL folder)
        continue()
      endif()
      list(FIND allowed_${folder} "${target_folder}" found)
      # A program's entry stands above both of its front ends.
      get_filename_component(source_name "${source}" NAME)
      if(source_name MATCHES "Main\\.cpp$" AND target_folder STREQUAL "cli")
        set(found 0)
      endif()
      if(found EQUAL -1)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        message(SEND_ERROR "${shown}: includes ${target}: ${folder}/ may use only: ${allowed_${folder}}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

# Files and signals are the host's: above it no source calls the system's
# file or signal functions itself (tests and tools may).
set(raw_call "(^|[^A-Za-z0-9_.>])(::)?(open|openat|creat|write|pwrite|read|close|rename|renameat|unlink|unlinkat|fopen|freopen|mkstemp|mkostemp|fsync|fchmod|ftruncate|sigaction|signal|raise)[ \t]*\\(")
set(raw_stream "std::(i|o)?fstream|std::filesystem::(remove|rename)|fs::(remove|rename)[ \t]*\\(")
foreach(folder IN LISTS folders)
  if(folder STREQUAL "host")
    continue()
  endif()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" calls REGEX "${raw_call}|${raw_stream}")
    foreach(line IN LISTS calls)
      string(REGEX REPLACE "//.*$" "" code "${line}")  # a comment may name a call
      if(NOT code MATCHES "${raw_call}|${raw_stream}")
        continue()
      endif()
      string(STRIP "${line}" line)
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
      message(SEND_ERROR "${shown}: '${line}': files and signals go through host/")
      math(EXPR faults "${faults} + 1")
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) or call(s) against the layers")
endif()
message(STATUS "includes follow the layers; files and signals go through host/")
