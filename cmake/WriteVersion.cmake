# Writes base/BuildVersion.h into the build tree at every build, so the commit it
# names follows the checkout; configure_file leaves an unchanged header
# alone, so nothing is rebuilt while the commit stays the same.
# In: ZEN_VERSION, ZEN_SOURCE_DIR, ZEN_OUTPUT, optional ZEN_COMMIT (given by a
# packager building from a tree without git).
if(NOT ZEN_COMMIT)
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS "${ZEN_SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${ZEN_SOURCE_DIR}" rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE ZEN_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(ZEN_COMMIT "")
    else()
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${ZEN_SOURCE_DIR}" status --porcelain
                              --untracked-files=no
                      OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(changes)
        string(APPEND ZEN_COMMIT "-modified")
      endif()
    endif()
  endif()
endif()
if(ZEN_COMMIT)
  set(ZEN_VERSION_TEXT "${ZEN_VERSION} (commit ${ZEN_COMMIT})")
else()
  set(ZEN_VERSION_TEXT "${ZEN_VERSION}")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildVersion.h.in" "${ZEN_OUTPUT}" @ONLY)
