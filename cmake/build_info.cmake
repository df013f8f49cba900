# Run at every build (cmake -P): writes OUTPUT, a header that names the build
# (the commit, its date and the build type), only when its text changes, so
# that an unchanged build recompiles nothing.
# Inputs: SOURCE_DIR, OUTPUT, BUILD_TYPE.
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} log -1 "--format=%h %cs"
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(commit AND changes)
        string(APPEND commit " +")
    endif()
endif()
if(NOT commit)
    set(commit "-")
endif()
set(text "// Generated at build time: which build this is.\n#pragma once\n#define AXIOTUNE_BUILD_TEXT \"Build ${commit} ${BUILD_TYPE}\"\n")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
