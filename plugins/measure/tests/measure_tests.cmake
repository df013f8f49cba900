# measure_sim_test(<name> LABEL <label> SOURCES ... LIBS ... [DEFINITIONS NAME=value ...])
# A test of a measurement on the simulated NC through the NC interface
# library, as the measurement plug-ins' tests are: built only where both are,
# linked with the simulated NC, told where the program folder and the library
# are (AXIOTUNE_DIST_DIR, KVTIF_LIBRARY) and built after the library.
include_guard(GLOBAL)

function(measure_sim_test name)
    if(NOT (TARGET NcSim AND TARGET KVTIF))
        return()
    endif()
    cmake_parse_arguments(A "" "LABEL" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
    axiotune_test(${name} LABEL ${A_LABEL} TIMEOUT 300
        SOURCES ${A_SOURCES}
        LIBS ${A_LIBS} NcSim Platform ${CMAKE_DL_LIBS})
    if(NOT TARGET ${name})
        return()
    endif()
    target_compile_definitions(${name} PRIVATE
        AXIOTUNE_DIST_DIR="${AXIOTUNE_DIST_DIR}" KVTIF_LIBRARY="${AXIOTUNE_DIST_DIR}/libKVTIF.so" ${A_DEFINITIONS})
    add_dependencies(${name} KVTIF)
endfunction()
