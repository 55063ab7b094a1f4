# The sanitizer build (build-asan/, made by tools/sanitizer-build): AddressSanitizer and
# UndefinedBehaviorSanitizer on all of our code, the tests and the fuzz targets; Qt and the system's
# libraries stay as Debian ships them. Every report ends the program with an error, so a test that meets
# one fails.
option(PRREDAZO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PRREDAZO_BUILD_FUZZ "Build the libFuzzer targets (clang, with PRREDAZO_SANITIZE)" OFF)

if(PRREDAZO_BUILD_FUZZ AND NOT (PRREDAZO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    message(FATAL_ERROR "PRREDAZO_BUILD_FUZZ needs clang and PRREDAZO_SANITIZE (tools/sanitizer-build)")
endif()

if(PRREDAZO_SANITIZE)
    # -fno-sanitize-recover: undefined behaviour ends the program like a memory error, not a line on
    # stderr that a passing test would hide. Some optimisation keeps the slow-down bearable; the frame
    # pointers give whole stack traces.
    set(PRREDAZO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
        -fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/cmake/sanitizer-ignorelist.txt)
    add_compile_options(${PRREDAZO_SANITIZER_FLAGS} -fno-omit-frame-pointer -O1 -g)
    add_link_options(${PRREDAZO_SANITIZER_FLAGS})
endif()

# Compiles the sanitizers' options and suppressions into every program of the sanitizer build below
# `directory`, so that a program run by hand reports as it does under ctest.
function(prredazo_add_sanitizer_defaults directory)
    if(NOT PRREDAZO_SANITIZE)
        return()
    endif()
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        prredazo_add_sanitizer_defaults("${subdirectory}")
    endforeach()
endfunction()
