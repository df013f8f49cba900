# Files area of libPlatform: archives, settings files, folders and files,
# dynamic libraries, line logs.
list(APPEND PLATFORM_SOURCES
    paths.cpp
    files.cpp
    profile.cpp
    archive.cpp
    dynamic_library.cpp
    line_log.cpp)
list(APPEND PLATFORM_TESTS
    "platform_files_test|paths_test.cpp|files_test.cpp|profile_test.cpp|archive_test.cpp|dynamic_library_test.cpp|line_log_test.cpp")

# A small library the dynamic-library test loads, built beside the test program.
if(AXIOTUNE_TESTS)
    add_library(dl_probe MODULE tests/dl_probe.cpp)
    set_target_properties(dl_probe PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tests)
    target_compile_options(dl_probe PRIVATE ${AXIOTUNE_WARNINGS})
endif()
