# Target helpers shared by every subsystem.
#
#   dj_library(name SOURCES ... [PURE] [APP] [DEPS ...] [WIN_LIBS ...])
#       PURE: no <windows.h>; also built natively (sanitizers, fuzzing).  APP: linked into Deskjotter.exe.
#   dj_test(name SOURCES ... [DEPS ...] [NATIVE] [WHOLE] [WINDOWS_ONLY_SOURCES ...] [PROPERTIES ...])
#       A GoogleTest executable; under Wine in the Windows build, natively too when NATIVE is given. CTest
#       runs each case in a process of its own, or with WHOLE the program once with all its cases, for
#       suites whose cases share something costly that the suite keeps (a browser); TIMEOUT then bounds
#       the whole program.
#   dj_fuzz(name SOURCES ... DEPS ... CORPUS dir)     native clang build only; runs DJ_FUZZ_SECONDS in ctest.
#   dj_tool(name SOURCES ... DEPS ... [CONSOLE])      Windows helper executables (benchmarks, test hosts),
#       entered at wmain.

set(DJ_WINDOWS_DEFINES UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# The sources build without a warning; a new one fails the build rather than joining a list nobody reads.
# Conversions that may change a value are warned about, sign changes included (an int index into a size, a
# char read as a byte): clang counts those under -Wconversion, GCC only with -Wsign-conversion.
set(DJ_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Werror)

if(DJ_NATIVE AND DJ_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()

# Paths the tests use to find their fixtures; Windows programs see the Linux tree through drive Z:.
if(DJ_WINDOWS)
    set(DJ_TEST_SOURCE_DIR "Z:${CMAKE_SOURCE_DIR}")
    set(DJ_TEST_BINARY_DIR "Z:${CMAKE_BINARY_DIR}")
else()
    set(DJ_TEST_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
    set(DJ_TEST_BINARY_DIR "${CMAKE_BINARY_DIR}")
endif()

function(dj_apply_common target)
    target_compile_options(${target} PRIVATE ${DJ_WARNINGS})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    if(DJ_WINDOWS)
        target_compile_definitions(${target} PUBLIC ${DJ_WINDOWS_DEFINES})
    endif()
endfunction()

function(dj_library name)
    cmake_parse_arguments(A "PURE;APP" "" "SOURCES;DEPS;WIN_LIBS" ${ARGN})
    if(DJ_NATIVE AND NOT A_PURE)
        return()
    endif()
    add_library(${name} STATIC ${A_SOURCES})
    set_property(GLOBAL APPEND PROPERTY DJ_LIBRARIES ${name})
    dj_apply_common(${name})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    if(DJ_WINDOWS AND A_WIN_LIBS)
        target_link_libraries(${name} PUBLIC ${A_WIN_LIBS})
    endif()
    if(A_APP AND DJ_WINDOWS)
        set_property(GLOBAL APPEND PROPERTY DJ_APP_LIBS ${name})
    endif()
endfunction()

# The Windows road: a test marked WINDOWS_ROAD runs a second time with the relay program named as the
# browser by its Windows path, so the web view layer starts it as it starts Edge on a Windows PC
# (inherited pipe handles, a job object) and the relay passes the DevTools pipe on to Debian's Chromium.
set(DJ_WINDOWS_ROAD_BROWSER_UNIX ${CMAKE_BINARY_DIR}/tests/webview/webview_browser_relay.exe)
string(REPLACE "/" "\\" DJ_WINDOWS_ROAD_BROWSER "Z:${DJ_WINDOWS_ROAD_BROWSER_UNIX}")
set(DJ_WINDOWS_ROAD_SUFFIX "@windows_road")

# Sets the properties as given, where a value may be a list ("a;b" arrives as two items): a word in
# capitals names the next property, everything else is its value.
function(dj_set_test_properties test)
    set(key "")
    set(values "")
    foreach(item IN LISTS ARGN ITEMS END_OF_PROPERTIES)
        if(item MATCHES "^[A-Z_]+$")
            if(key)
                set_property(TEST ${test} PROPERTY ${key} ${values})
            endif()
            set(key ${item})
            set(values "")
        else()
            list(APPEND values ${item})
        endif()
    endforeach()
endfunction()

function(dj_test name)
    cmake_parse_arguments(A "NATIVE;WHOLE;WINDOWS_ROAD" "TIMEOUT" "SOURCES;DEPS;PROPERTIES;WINDOWS_ONLY_SOURCES" ${ARGN})
    if(DJ_NATIVE AND NOT A_NATIVE)
        return()
    endif()
    set(sources ${A_SOURCES})
    if(DJ_WINDOWS)
        list(APPEND sources ${A_WINDOWS_ONLY_SOURCES})
    endif()
    add_executable(${name} ${sources})
    dj_apply_common(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        DJ_TEST_SOURCE_DIR="${DJ_TEST_SOURCE_DIR}" DJ_TEST_BINARY_DIR="${DJ_TEST_BINARY_DIR}")
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 120)
    endif()
    set(props TIMEOUT ${A_TIMEOUT})
    if(A_PROPERTIES)
        list(APPEND props ${A_PROPERTIES})
    endif()
    if(A_WHOLE)
        add_test(NAME ${name} COMMAND ${name})
        dj_set_test_properties(${name} ${props})
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
            PROPERTIES ${props})
    endif()
    if(A_WINDOWS_ROAD AND DJ_WINDOWS)
        add_dependencies(${name} webview_browser_relay)
        set(road ENVIRONMENT "DESKJOTTER_BROWSER=${DJ_WINDOWS_ROAD_BROWSER}")
        if(A_WHOLE)
            add_test(NAME ${name}${DJ_WINDOWS_ROAD_SUFFIX} COMMAND ${name})
            dj_set_test_properties(${name}${DJ_WINDOWS_ROAD_SUFFIX} ${props} ${road})
        else()
            gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                TEST_SUFFIX ${DJ_WINDOWS_ROAD_SUFFIX} PROPERTIES ${props} ${road})
        endif()
    endif()
endfunction()

# dj_test_at_scales(test_target DPI...): the test program once more at each display scale, each in a Wine
# prefix and on a display of its own (scripts/test-at-scales.sh), so that the shared prefix keeps 96 dpi.
function(dj_test_at_scales target)
    if(NOT DJ_WINDOWS)
        return()
    endif()
    add_test(NAME ${target}_at_other_dpis
        COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/test-at-scales.sh $<TARGET_FILE:${target}> ${ARGN})
    set_tests_properties(${target}_at_other_dpis PROPERTIES TIMEOUT 600)
endfunction()

function(dj_fuzz name)
    cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
    if(NOT DJ_NATIVE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    dj_apply_common(${name})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    # The seed corpus stays untouched in the repository; new inputs go to a scratch folder of the build.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${name}>' -max_total_time=${DJ_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 '${work}' '${A_CORPUS}'")
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()

function(dj_tool name)
    cmake_parse_arguments(A "CONSOLE" "" "SOURCES;DEPS" ${ARGN})
    if(NOT DJ_WINDOWS)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    dj_apply_common(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    # The wide entry: arguments arrive as UTF-16, whatever the code page.
    target_link_options(${name} PRIVATE -municode)
    if(NOT A_CONSOLE)
        target_link_options(${name} PRIVATE -mwindows)
    endif()
endfunction()

# The program itself: every APP library, the resources and the wide GUI entry.
function(dj_finish_app)
    get_property(libs GLOBAL PROPERTY DJ_APP_LIBS)
    target_link_libraries(Deskjotter PRIVATE ${libs} dj_resources)
endfunction()

# The project's libraries must link as a tree: a library that reaches itself through its dependencies
# (CMake links such a cycle silently) fails the configuration, naming the way back.
function(dj_check_link_cycles)
    get_property(libs GLOBAL PROPERTY DJ_LIBRARIES)
    foreach(lib IN LISTS libs)
        get_target_property(deps ${lib} LINK_LIBRARIES)
        set(direct${lib} "")
        foreach(dep IN LISTS deps)
            if(dep IN_LIST libs)
                list(APPEND direct${lib} ${dep})
            endif()
        endforeach()
    endforeach()
    foreach(lib IN LISTS libs)
        # Breadth first from lib's dependencies; each reached library remembers how it was reached.
        set(queue ${direct${lib}})
        set(seen ${direct${lib}})
        foreach(d IN LISTS queue)
            set(way${d} "${lib} -> ${d}")
        endforeach()
        while(queue)
            list(POP_FRONT queue current)
            foreach(next IN LISTS direct${current})
                if(next STREQUAL lib)
                    message(FATAL_ERROR "Library link cycle: ${way${current}} -> ${lib}")
                endif()
                if(NOT next IN_LIST seen)
                    list(APPEND seen ${next})
                    list(APPEND queue ${next})
                    set(way${next} "${way${current}} -> ${next}")
                endif()
            endforeach()
        endwhile()
    endforeach()
endfunction()
