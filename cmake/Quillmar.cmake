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
# every *DesktopTest.cpp a second one that runs inside the desktop harness, labelled "desktop";
# every *WaylandTest.cpp a third, FOLDER_wayland_tests, that quillmar_wayland_test runs on the
# Wayland desktops it names.
function(quillmar_tests folder)
    set(libs ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    file(GLOB unit CONFIGURE_DEPENDS ${dir}/*Test.cpp)
    file(GLOB desktop CONFIGURE_DEPENDS ${dir}/*DesktopTest.cpp)
    file(GLOB wayland CONFIGURE_DEPENDS ${dir}/*WaylandTest.cpp)
    file(GLOB support CONFIGURE_DEPENDS ${dir}/*.h ${dir}/support/*.cpp ${dir}/support/*.h)
    list(REMOVE_ITEM unit ${desktop} ${wayland})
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
    if(wayland)
        add_executable(${folder}_wayland_tests ${wayland} ${support})
        quillmar_refresh_autogen(${folder}_wayland_tests "${wayland};${support}")
        target_link_libraries(${folder}_wayland_tests PRIVATE quillmar_test_main_desktop ${libs})
        quillmar_warnings(${folder}_wayland_tests)
    endif()
endfunction()

# quillmar_wayland_title(DESKTOP VAR): the name a test carries for a desktop of
# scripts/with-wayland-desktop (sway → Sway, kwin → KWin, gnome-shell → GNOME).
function(quillmar_wayland_title desktop var)
    if(desktop STREQUAL "sway")
        set(${var} Sway PARENT_SCOPE)
    elseif(desktop STREQUAL "kwin")
        set(${var} KWin PARENT_SCOPE)
    elseif(desktop STREQUAL "gnome-shell")
        set(${var} GNOME PARENT_SCOPE)
    else()
        message(FATAL_ERROR "unknown Wayland desktop '${desktop}' (sway, kwin or gnome-shell)")
    endif()
endfunction()

# quillmar_wayland_test(NAME name DESKTOPS sway|kwin|gnome-shell... COMMAND program [args...]):
# one test per desktop, wayland.Sway.NAME, wayland.KWin.NAME, wayland.GNOME.NAME, that runs the
# command inside scripts/with-wayland-desktop on that desktop. PROGRAM may be a target (a test
# program, say, with --gtest_filter=… among the arguments). Labelled "desktop" (the unit run skips
# them) and "wayland" (`make test` skips them too; `make test-wayland` runs them).
function(quillmar_wayland_test)
    cmake_parse_arguments(ARG "" "NAME" "DESKTOPS;COMMAND" ${ARGN})
    if(NOT ARG_NAME OR NOT ARG_DESKTOPS OR NOT ARG_COMMAND)
        message(FATAL_ERROR "quillmar_wayland_test: NAME, DESKTOPS and COMMAND are required")
    endif()
    list(POP_FRONT ARG_COMMAND program)
    if(TARGET ${program})
        set(program $<TARGET_FILE:${program}>)
    endif()
    foreach(desktop IN LISTS ARG_DESKTOPS)
        quillmar_wayland_title(${desktop} title)
        add_test(NAME wayland.${title}.${ARG_NAME}
                 COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-wayland-desktop ${desktop} ${program} ${ARG_COMMAND})
        # No skip pattern: one program runs several cases, and a skipped one must not hide a failure.
        set_tests_properties(wayland.${title}.${ARG_NAME} PROPERTIES LABELS "desktop;wayland" RUN_SERIAL TRUE TIMEOUT 600)
    endforeach()
endfunction()
