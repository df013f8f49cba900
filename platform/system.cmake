# System area of libPlatform: named objects, windows and messages, timers,
# clocks, message boxes.
list(APPEND PLATFORM_SOURCES
    clock.cpp
    timer_thread.cpp
    window.cpp
    message_box.cpp
    named_objects.cpp
    named_handles.cpp
    tcp_listener.cpp)
list(APPEND PLATFORM_TESTS
    "platform_system_test|clock_test.cpp|timer_thread_test.cpp|window_test.cpp|message_box_test.cpp|named_objects_test.cpp|tcp_listener_test.cpp")
