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
