# ccache where it is installed (a development build's second compile of unchanged sources costs
# nothing); never required. A launcher given on the command line or in the environment wins.
option(PARVEL_CCACHE "Compile through ccache where it is installed" ON)
find_program(PARVEL_CCACHE_PROGRAM ccache)
if(PARVEL_CCACHE AND PARVEL_CCACHE_PROGRAM)
    foreach(lang C CXX)
        if(NOT CMAKE_${lang}_COMPILER_LAUNCHER)
            set(CMAKE_${lang}_COMPILER_LAUNCHER ${PARVEL_CCACHE_PROGRAM})
        endif()
    endforeach()
endif()

# Build settings shared by every target of the project (not by GoogleTest).
add_library(parvel_options INTERFACE)
target_compile_options(parvel_options INTERFACE -Wall -Wextra -Werror)
if(WIN32)
    # UNICODE everywhere: texts cross the Win32 boundary as UTF-16 only.
    target_compile_definitions(parvel_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                        _WIN32_WINNT=0x0601)
    # One self-contained exe: no libgcc, libstdc++, winpthread or zlib DLL beside it.
    target_link_options(parvel_options INTERFACE -static -static-libgcc -static-libstdc++)
    # The installer travels as one small exe: code for size, and one section per function and
    # datum so that the linker can drop whatever nothing calls; no local clones of library
    # functions (-fno-ipa-sra, -fno-ipa-cp-clone): each unity file kept its own copy of the same
    # std::u16string helpers, where the shared one is kept once. Test-only code (the target property
    # PARVEL_TEST_CODE, see parvel_test_code) is compiled unoptimised: it ships nowhere, and
    # optimising it cost more build time than its runs save; the code under test keeps -Os.
    target_compile_options(parvel_options INTERFACE $<IF:$<BOOL:$<TARGET_PROPERTY:PARVEL_TEST_CODE>>,-O0,-Os>
                                                    -ffunction-sections -fdata-sections -fno-ipa-sra -fno-ipa-cp-clone)
    target_link_options(parvel_options INTERFACE -Wl,--gc-sections)
endif()

if(PARVEL_SANITIZE AND NOT WIN32)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

# zlib: the static library on Windows, the system's on the host.
if(WIN32)
    find_library(PARVEL_ZLIB_STATIC NAMES libz.a REQUIRED)
    add_library(parvel_zlib INTERFACE)
    target_link_libraries(parvel_zlib INTERFACE ${PARVEL_ZLIB_STATIC})
else()
    find_package(ZLIB REQUIRED)
    add_library(parvel_zlib INTERFACE)
    target_link_libraries(parvel_zlib INTERFACE ZLIB::ZLIB)
endif()

# parvel_windows_exe(target [GUI] [SHIPPED]): a Windows program with a wmain/wWinMain entry;
# a SHIPPED one is stripped of its symbols and carries the lean thread primitives of
# tools/runtime instead of winpthread's thread layer (it must start no thread through winpthread).
function(parvel_windows_exe target)
    cmake_parse_arguments(ARG "GUI;SHIPPED" "" "" ${ARGN})
    target_link_options(${target} PRIVATE -municode)
    if(ARG_GUI)
        target_link_options(${target} PRIVATE -mwindows)
    endif()
    if(ARG_SHIPPED)
        target_link_options(${target} PRIVATE -s)
        target_link_libraries(${target} PRIVATE tools_lean_runtime)
    endif()
endfunction()

# parvel_test_code(target...): build settings of code that only tests run (runners, drivers,
# helpers): never optimised for size (see parvel_options).
function(parvel_test_code)
    set_target_properties(${ARGN} PROPERTIES PARVEL_TEST_CODE ON)
endfunction()

# Suites listed in PARVEL_SUITES_NOT_RUN (scripts/test.sh lists those that the 32-bit route through
# qemu cannot run) get no test, and their runner is built only when asked for by name.
set(PARVEL_SUITES_NOT_RUN "" CACHE STRING "Test runners not built by default and not run here (a list)")

# parvel_test_suite(name SOURCES ... LIBS ... [TIMEOUT s] [SEPARATE ...]): one runner exe per suite,
# one CTest test per exe (under Wine a start costs seconds, so never one test per case). The
# runner's files are compiled as one unity file: GoogleTest's header, read once, is most of each
# file's compile. Files whose helpers clash by name with another file's are listed under SEPARATE
# (as well as under SOURCES) and compiled on their own.
function(parvel_test_suite name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;SEPARATE" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main parvel_options)
    parvel_test_code(${name})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    if(ARG_SEPARATE)
        set_source_files_properties(${ARG_SEPARATE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    if(name IN_LIST PARVEL_SUITES_NOT_RUN)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 180)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    if(WIN32)
        set_tests_properties(${name} PROPERTIES LABELS wine)
    else()
        set_tests_properties(${name} PROPERTIES LABELS host)
    endif()
endfunction()
