# Helpers every folder uses to declare its libraries, programs, plug-ins and tests.
#
# Everything that ships lands in ${AXIOTUNE_DIST_DIR}, laid out as it is installed:
# programs and lib*.so at the top, plug-ins in pin/ or pin_Measure/. Shipped binaries
# find each other through $ORIGIN, tests through the build tree's RPATH.

set(AXIOTUNE_DIST_DIR ${CMAKE_BINARY_DIR}/dist CACHE INTERNAL "")
file(MAKE_DIRECTORY ${AXIOTUNE_DIST_DIR})

# Installed, the dist folder becomes <prefix>/lib/axiotune (the program folder,
# read only), with launchers in bin/ and the menu entry and icon under share/.
include(GNUInstallDirs)
set(AXIOTUNE_INSTALL_PROGRAM_DIR "lib/axiotune" CACHE STRING
    "Folder under the install prefix that receives the dist layout")

# axiotune_launcher(<program>): <prefix>/bin/<program>, a link to the program
# in the program folder, which finds its folder from the file it really is.
function(axiotune_launcher program)
    file(RELATIVE_PATH target /root/${CMAKE_INSTALL_BINDIR} /root/${AXIOTUNE_INSTALL_PROGRAM_DIR}/${program})
    install(CODE "
        set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${_bin}\")
        file(CREATE_LINK \"${target}\" \"\${_bin}/${program}\" SYMBOLIC)
        message(STATUS \"Installing: \${_bin}/${program} -> ${target}\")")
endfunction()

# axiotune_dist_file(<source> <path in dist>): a shipped data file, copied into
# dist/ at configure time and installed to the same place in the program folder.
function(axiotune_dist_file source destination)
    configure_file(${source} ${AXIOTUNE_DIST_DIR}/${destination} COPYONLY)
    get_filename_component(folder "${destination}" DIRECTORY)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${source}
            DESTINATION ${AXIOTUNE_INSTALL_PROGRAM_DIR}/${folder})
endfunction()

set(AXIOTUNE_WARNINGS -Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # g++ 12 at -O3 reports overlapping copies inside std::string and overflows
    # of vector inserts that cannot happen (known false positives of its
    # -Wrestrict and -Wstringop-overflow in the standard library's inlined code).
    list(APPEND AXIOTUNE_WARNINGS $<$<CONFIG:Release>:-Wno-restrict -Wno-stringop-overflow>)
endif()
if(AXIOTUNE_WERROR)
    list(APPEND AXIOTUNE_WARNINGS -Werror)
endif()

# No undefined symbols in any shared object: cycles are broken by interfaces.
# (Off only for clang's sanitizer builds, whose runtime is linked into programs.)
option(AXIOTUNE_NO_UNDEFINED "Link shared objects with -z defs" ON)
if(AXIOTUNE_NO_UNDEFINED)
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-z,defs")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS " -Wl,-z,defs")
endif()
if(AXIOTUNE_FUZZ AND NOT TARGET axiotune_fuzzers)
    add_custom_target(axiotune_fuzzers)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Plug-ins must really unload on dlclose.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()

# Texts in the sources: a narrow literal is ASCII, and a text in another script
# is written u8"..." and becomes CP932 where it becomes a CString (platform/
# string.h). g++ refuses a narrow literal it cannot put in the execution
# character set, so a UTF-8 text can no longer reach a CP932 string as raw
# bytes. The set is Latin-1, not ASCII, only because the standard library's
# <chrono> holds a micro sign; every Japanese character is refused. Tests
# compare the UTF-8 that Qt and the UI kit's driver report, and keep UTF-8
# narrow literals.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(AXIOTUNE_ASCII_LITERALS $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=ISO-8859-1>)
    set(AXIOTUNE_UTF8_LITERALS $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=UTF-8>)
endif()

# axiotune_utf8_literals(<target>): a library whose narrow literals are UTF-8
# on purpose (trace and log formats that printf checks, converted as a whole
# line where they leave) and never reach a control or a message box.
function(axiotune_utf8_literals target)
    target_compile_options(${target} PRIVATE ${AXIOTUNE_UTF8_LITERALS})
endfunction()

function(_axiotune_common target)
    target_compile_options(${target} PRIVATE ${AXIOTUNE_WARNINGS})
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
        $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>)
endfunction()

# axiotune_library(<name> [STATIC] SOURCES ... [LIBS ...] [PRIVATE_LIBS ...] [DEFINE <EXPORT_MACRO_BUILD>])
# A shared library is placed in dist/ as lib<name>.so.
function(axiotune_library name)
    cmake_parse_arguments(A "STATIC" "DEFINE;OUTPUT_NAME" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
    if(A_STATIC)
        add_library(${name} STATIC ${A_SOURCES})
    else()
        add_library(${name} SHARED ${A_SOURCES})
        set_target_properties(${name} PROPERTIES
            LIBRARY_OUTPUT_DIRECTORY ${AXIOTUNE_DIST_DIR}
            INSTALL_RPATH "$ORIGIN"
            BUILD_RPATH "${AXIOTUNE_DIST_DIR}")
        install(TARGETS ${name} LIBRARY DESTINATION ${AXIOTUNE_INSTALL_PROGRAM_DIR})
    endif()
    if(A_OUTPUT_NAME)
        set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
    endif()
    if(A_DEFINE)
        target_compile_definitions(${name} PRIVATE ${A_DEFINE})
    endif()
    target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
    _axiotune_common(${name})
    target_compile_options(${name} PRIVATE ${AXIOTUNE_ASCII_LITERALS})
endfunction()

# axiotune_program(<name> SOURCES ... [LIBS ...] [NO_INSTALL]) -> dist/<name>
# NO_INSTALL: a helper program of the tests, which needs the dist folder but
# does not ship.
function(axiotune_program name)
    cmake_parse_arguments(A "NO_INSTALL" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${AXIOTUNE_DIST_DIR}
        BUILD_RPATH "${AXIOTUNE_DIST_DIR}"
        INSTALL_RPATH "$ORIGIN")
    if(NOT A_NO_INSTALL)
        install(TARGETS ${name} RUNTIME DESTINATION ${AXIOTUNE_INSTALL_PROGRAM_DIR})
    endif()
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    _axiotune_common(${name})
    target_compile_options(${name} PRIVATE ${AXIOTUNE_ASCII_LITERALS})
endfunction()

# axiotune_link_framework(<target> [WITHOUT_GRAPH_ENTRY_POINTS])
# Builds a plug-in module on the plug-in framework: the framework's archive
# goes in whole, as nothing in a plug-in refers to the entry points the host
# looks up. The whole archive is given ahead of every library, so that where
# the plug-in's own libraries name the archive plainly the linker finds
# everything defined already and takes nothing from it twice. The graph entry
# points come with it unless the plug-in has no graphs.
function(axiotune_link_framework target)
    cmake_parse_arguments(F "WITHOUT_GRAPH_ENTRY_POINTS" "" "" ${ARGN})
    set(archives PluginFrameworkCode)
    if(NOT F_WITHOUT_GRAPH_ENTRY_POINTS)
        list(APPEND archives PluginFrameworkGraphEntries)
    endif()
    set(files "")
    foreach(archive IN LISTS archives)
        list(APPEND files "$<TARGET_FILE:${archive}>")
    endforeach()
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
    # The plain link brings the framework's own libraries and the build order.
    target_link_libraries(${target} PRIVATE ${archives})
endfunction()

# axiotune_plugin(<name> SOURCES ... [LIBS ...] [FOLDER pin|pin_Measure]
#                 [FRAMEWORK [WITHOUT_GRAPH_ENTRY_POINTS]]) -> dist/<FOLDER>/<name>.pin
# FRAMEWORK builds the plug-in on the plug-in framework (axiotune_link_framework).
function(axiotune_plugin name)
    cmake_parse_arguments(A "FRAMEWORK;WITHOUT_GRAPH_ENTRY_POINTS" "FOLDER" "SOURCES;LIBS" ${ARGN})
    if(NOT A_FOLDER)
        set(A_FOLDER pin)
    endif()
    add_library(${name} MODULE ${A_SOURCES})
    set_target_properties(${name} PROPERTIES
        PREFIX "" SUFFIX ".pin"
        LIBRARY_OUTPUT_DIRECTORY ${AXIOTUNE_DIST_DIR}/${A_FOLDER}
        BUILD_RPATH "${AXIOTUNE_DIST_DIR}"
        INSTALL_RPATH "$ORIGIN/..")
    install(TARGETS ${name} LIBRARY DESTINATION ${AXIOTUNE_INSTALL_PROGRAM_DIR}/${A_FOLDER})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    if(A_FRAMEWORK)
        if(A_WITHOUT_GRAPH_ENTRY_POINTS)
            axiotune_link_framework(${name} WITHOUT_GRAPH_ENTRY_POINTS)
        else()
            axiotune_link_framework(${name})
        endif()
    elseif(A_WITHOUT_GRAPH_ENTRY_POINTS)
        message(FATAL_ERROR "axiotune_plugin(${name}): WITHOUT_GRAPH_ENTRY_POINTS needs FRAMEWORK")
    endif()
    _axiotune_common(${name})
    target_compile_options(${name} PRIVATE ${AXIOTUNE_ASCII_LITERALS})
endfunction()

# axiotune_test(<name> LABEL <label> SOURCES ... [LIBS ...] [ENVIRONMENT k=v ...])
# Every test gets temporary per-user and system folders of its own, so no test
# ever touches the user's files or another test's.
function(axiotune_test name)
    if(NOT AXIOTUNE_TESTS)
        return()
    endif()
    cmake_parse_arguments(A "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 120)
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS} axiotune_test_main)
    set_target_properties(${name} PROPERTIES BUILD_RPATH "${AXIOTUNE_DIST_DIR}")
    _axiotune_common(${name})
    # Extra environment entries are compiled into the test program (the test
    # main sets them before any test runs): a list-valued ENVIRONMENT property
    # does not survive test discovery.
    if(A_ENVIRONMENT)
        set(entries "")
        foreach(entry IN LISTS A_ENVIRONMENT)
            string(REPLACE "\\" "\\\\" entry "${entry}")
            string(REPLACE "\"" "\\\"" entry "${entry}")
            string(APPEND entries "        \"${entry}\",\n")
        endforeach()
        set(env_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp)
        file(CONFIGURE OUTPUT ${env_source} CONTENT
"// Generated: the environment this test program runs in.
extern \"C\" const char* const* axiotune_test_environment() {
    static const char* const entries[] = {
${entries}        nullptr};
    return entries;
}
")
        target_sources(${name} PRIVATE ${env_source})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT}
                   ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# axiotune_on_tcp_machine(<test program> FILTER <gtest filter> LABEL <label>)
# Runs the chosen tests of a program once more on the tcp machine: its
# fixtures on the simulated NC then reach it as the TCP controller, every item
# access through ZpkLink (kvtif/tests/kvtif_fixture.h).
function(axiotune_on_tcp_machine name)
    if(NOT AXIOTUNE_TESTS OR NOT TARGET ${name})
        return()
    endif()
    cmake_parse_arguments(A "" "LABEL;FILTER" "" ${ARGN})
    add_test(NAME ${name}.OnTheTcpMachine COMMAND ${name} --gtest_filter=${A_FILTER})
    set_tests_properties(${name}.OnTheTcpMachine PROPERTIES
        LABELS "${A_LABEL};tcp" TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;AXIOTUNE_TEST_NC_ROUTE=tcp"
        # A filter that no longer names a test fails rather than passes.
        FAIL_REGULAR_EXPRESSION "Running 0 tests")
endfunction()

# axiotune_sim_nc_test(<name> LABEL <label> SOURCES ... [LIBS ...] [DEFINITIONS ...])
# A test that drives the NC interface library against the simulated NC: built
# only where both are, linked with the simulator, told where the shipped files
# and the library are, and built after the libraries that library loads.
function(axiotune_sim_nc_test name)
    if(NOT AXIOTUNE_TESTS OR NOT TARGET NcSim OR NOT TARGET KVTIF)
        return()
    endif()
    cmake_parse_arguments(A "" "LABEL" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
    axiotune_test(${name} LABEL ${A_LABEL} TIMEOUT 300
        SOURCES ${A_SOURCES}
        LIBS ${A_LIBS} NcSim Platform ${CMAKE_DL_LIBS})
    target_compile_definitions(${name} PRIVATE AXIOTUNE_DIST_DIR="${AXIOTUNE_DIST_DIR}"
        KVTIF_LIBRARY="${AXIOTUNE_DIST_DIR}/libKVTIF.so" ${A_DEFINITIONS})
    add_dependencies(${name} KVTIF servo DriveMath CtrlLink32)
endfunction()

# axiotune_fuzzer(<name> SOURCES ... [LIBS ...]) builds a libFuzzer target and
# registers a short run of it as a test labelled "fuzz".
function(axiotune_fuzzer name)
    cmake_parse_arguments(A "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT A_SECONDS)
        set(A_SECONDS 5)
    endif()
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    set_target_properties(${name} PROPERTIES BUILD_RPATH "${AXIOTUNE_DIST_DIR}")
    _axiotune_common(${name})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    file(MAKE_DIRECTORY ${corpus})
    set(dirs ${corpus})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
        list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    endif()
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${A_SECONDS} -timeout=10 -rss_limit_mb=2048 ${dirs})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
    add_dependencies(axiotune_fuzzers ${name})
endfunction()
