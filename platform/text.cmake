# Text: CString (CP932 bytes), double-byte helpers, the CP932 <-> UTF-8 codec,
# numbers as text in the C locale, string tables, MFC-style containers.
list(APPEND PLATFORM_SOURCES
    string.cpp
    mbcs.cpp
    codec.cpp
    number_text.cpp
    string_table.cpp)
list(APPEND PLATFORM_TESTS
    "platform_text_test|string_test.cpp|mbcs_test.cpp|codec_test.cpp|number_text_test.cpp|string_table_test.cpp|containers_test.cpp")

# A loadable module for the string-table test: its table must come and go with
# dlopen and dlclose. It is placed beside the test programs, where the test
# looks for it.
if(AXIOTUNE_TESTS)
    add_library(platform_text_test_module MODULE tests/string_table_test_module.cpp)
    set_target_properties(platform_text_test_module PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tests
        BUILD_RPATH "${AXIOTUNE_DIST_DIR}")
    target_link_libraries(platform_text_test_module PRIVATE Platform)
    _axiotune_common(platform_text_test_module)
endif()
