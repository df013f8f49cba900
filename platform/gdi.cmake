# Drawing area of libPlatform: GDI objects, the device context over a
# surface, the recording DC. The Qt surfaces live in platform/qt.
list(APPEND PLATFORM_SOURCES
    gdi.cpp
    gdi_objects.cpp)
list(APPEND PLATFORM_TESTS
    "platform_gdi_test|gdi_test.cpp")
