# Files area of libPlatform: archives, settings files, folders and files,
# dynamic libraries, line logs.
list(APPEND PLATFORM_SOURCES
    paths.cpp
    files.cpp
    profile.cpp
    archive.cpp)
list(APPEND PLATFORM_TESTS
    "platform_files_test|paths_test.cpp|files_test.cpp|profile_test.cpp|archive_test.cpp")
