# Shared build rules: one static library per folder, sources found by glob so that adding a file
# needs no edit here.

function(quillmar_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(QUILLMAR_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Ninja reruns moc only for the headers it saw last time: when a glob brings in a new file, drop
# the target's moc time stamp so that moc runs again.
function(quillmar_refresh_autogen target sources)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    string(JOIN "\n" content ${sources})
    set(previous "")
    if(EXISTS ${list_file})
        file(READ ${list_file} previous)
    endif()
    if(NOT previous STREQUAL content)
        file(WRITE ${list_file} "${content}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
endfunction()

# quillmar_library(NAME [DIR subfolder] [EXCLUDE files...] [LIBS targets...]): every source of the
# folder (or of its subfolder DIR) becomes one static library.
function(quillmar_library name)
    cmake_parse_arguments(ARG "" "DIR" "LIBS;EXCLUDE" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARG_DIR)
        set(dir ${dir}/${ARG_DIR})
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${dir}/${excluded})
    endforeach()
    add_library(${name} STATIC ${sources})
    quillmar_refresh_autogen(${name} "${sources}")
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    quillmar_warnings(${name})
endfunction()

# quillmar_tests(FOLDER LIBS...): every *Test.cpp of tests/FOLDER becomes one test program;
# every *DesktopTest.cpp a second one that runs inside the desktop harness, labelled "desktop".
function(quillmar_tests folder)
    set(libs ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    file(GLOB unit CONFIGURE_DEPENDS ${dir}/*Test.cpp)
    file(GLOB desktop CONFIGURE_DEPENDS ${dir}/*DesktopTest.cpp)
    file(GLOB support CONFIGURE_DEPENDS ${dir}/*.h ${dir}/support/*.cpp ${dir}/support/*.h)
    list(REMOVE_ITEM unit ${desktop})
    if(unit)
        add_executable(${folder}_tests ${unit} ${support})
        quillmar_refresh_autogen(${folder}_tests "${unit};${support}")
        target_link_libraries(${folder}_tests PRIVATE quillmar_test_main ${libs})
        quillmar_warnings(${folder}_tests)
        gtest_discover_tests(${folder}_tests TEST_PREFIX "${folder}." DISCOVERY_MODE PRE_TEST
                             DISCOVERY_TIMEOUT 60 PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    endif()
    if(desktop)
        add_executable(${folder}_desktop_tests ${desktop} ${support})
        quillmar_refresh_autogen(${folder}_desktop_tests "${desktop};${support}")
        target_link_libraries(${folder}_desktop_tests PRIVATE quillmar_test_main_desktop ${libs})
        quillmar_warnings(${folder}_desktop_tests)
        # The harness starts a private X server, D-Bus session, AT-SPI bus and sound server for each
        # test program run, and tears them down afterwards.
        set_target_properties(${folder}_desktop_tests PROPERTIES
            CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with-desktop)
        gtest_discover_tests(${folder}_desktop_tests TEST_PREFIX "${folder}.desktop."
                             DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                             PROPERTIES LABELS desktop RUN_SERIAL TRUE SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    endif()
endfunction()
