# Helpers shared by every Orvella library folder.
#
# orvella_library(<name> [PUBLIC <deps>...] [PRIVATE <deps>...])
#   Builds orvella_<name> (alias orvella::<name>) from <name>/src/**.cpp with
#   public headers in <name>/include. Tests in <name>/tests/*_test.cpp become one
#   test program whose cases carry the CTest label <name>.
#
# orvella_tests(<name> [LINK <deps>...])
#   Called by orvella_library; a folder may call it again for extra links.

# The program `make demo` builds (RelWithDebInfo) is the one a user runs
# first: the libraries it is made of are optimised as the Release build's
# are (-O3 vectorises the engine's mixing and gain loops, which -O2 leaves
# one sample at a time), and keep their debug information. The test
# programs' own sources stay at -O2, which compiles them faster, and the
# instrumented builds (ThreadSanitizer, fuzzing) are not about speed.
function(orvella_optimise_as_release target)
    if(NOT ORVELLA_TSAN AND NOT ORVELLA_FUZZ)
        target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O3>)
    endif()
endfunction()

function(orvella_library name)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;TEST_LINK" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
    list(FILTER sources EXCLUDE REGEX "/src/main\\.cpp$")
    if(sources)
        add_library(orvella_${name} STATIC ${sources})
        target_include_directories(orvella_${name}
            PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
            PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
        target_link_libraries(orvella_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
        orvella_optimise_as_release(orvella_${name})
    else()
        add_library(orvella_${name} INTERFACE)
        target_include_directories(orvella_${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
        target_link_libraries(orvella_${name} INTERFACE ${ARG_PUBLIC})
    endif()
    add_library(orvella::${name} ALIAS orvella_${name})
    set_property(GLOBAL APPEND PROPERTY ORVELLA_LIBRARY_TARGETS orvella_${name})
    orvella_tests(${name} LINK ${ARG_TEST_LINK})
endfunction()

function(orvella_tests name)
    if(NOT ORVELLA_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
    if(NOT tests)
        return()
    endif()
    file(GLOB_RECURSE support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp")
    add_executable(orvella_${name}_tests ${tests} ${support})
    target_include_directories(orvella_${name}_tests PRIVATE
        "${CMAKE_CURRENT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_link_libraries(orvella_${name}_tests PRIVATE orvella::${name} ${ARG_LINK}
        GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(orvella_${name}_tests PRIVATE
        ORVELLA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
        ORVELLA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ORVELLA_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(orvella_${name}_tests
        PROPERTIES LABELS ${name}
        DISCOVERY_TIMEOUT 60)
endfunction()

# Gives a test program a private home and XDG folders of its own process
# (core/testing/user_folders), so that none of its tests reaches the real
# folders of the user running them, whether run by ctest or as one program.
function(orvella_private_user_folders name)
    if(TARGET orvella_${name}_tests)
        target_sources(orvella_${name}_tests PRIVATE
            "${PROJECT_SOURCE_DIR}/core/testing/user_folders/private_user_folders.cpp")
    endif()
endfunction()

# Dependencies point one way. Each rule lists link items a library must never
# reach, directly or through another Orvella library.
set(ORVELLA_FORBIDDEN_core "pipewire|asound|jack|avformat|avcodec|avutil|soxr|FLAC|opus|ogg|mp3lame|imgui|glfw|GL|orvella_(dsp|engine|io|midi|media|plugins|editors|ui|app)")
set(ORVELLA_FORBIDDEN_dsp "pipewire|asound|jack|imgui|glfw|GL|orvella_(engine|io|midi|media|plugins|editors|ui|app)")
set(ORVELLA_FORBIDDEN_engine "imgui|glfw|GL|orvella_(editors|ui|app)")
set(ORVELLA_FORBIDDEN_io "imgui|glfw|GL|orvella_(editors|ui|app)")
set(ORVELLA_FORBIDDEN_midi "imgui|glfw|GL|orvella_(editors|ui|app)")
set(ORVELLA_FORBIDDEN_media "imgui|glfw|GL|pipewire|asound|orvella_(engine|io|editors|ui|app)")
set(ORVELLA_FORBIDDEN_plugins "imgui|glfw|orvella_(editors|ui|app)")
set(ORVELLA_FORBIDDEN_editors "orvella_(ui|app)")
set(ORVELLA_FORBIDDEN_ui "orvella_app")

function(_orvella_collect_links target out)
    set(seen ${${out}})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
        get_target_property(links ${target} LINK_LIBRARIES)
        get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
        list(APPEND links ${ilinks})
    endif()
    foreach(item IN LISTS links)
        if(NOT item OR item MATCHES "-NOTFOUND$" OR item IN_LIST seen)
            continue()
        endif()
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        list(APPEND seen "${item}")
        if(TARGET ${item})
            get_target_property(aliased ${item} ALIASED_TARGET)
            if(aliased)
                list(APPEND seen "${aliased}")
                _orvella_collect_links(${aliased} seen)
            else()
                _orvella_collect_links(${item} seen)
            endif()
        endif()
    endforeach()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(orvella_check_layering)
    get_property(targets GLOBAL PROPERTY ORVELLA_LIBRARY_TARGETS)
    foreach(target IN LISTS targets)
        string(REPLACE "orvella_" "" name ${target})
        if(NOT DEFINED ORVELLA_FORBIDDEN_${name})
            continue()
        endif()
        set(all "")
        _orvella_collect_links(${target} all)
        foreach(item IN LISTS all)
            if(item MATCHES "(^|[:/_-])(${ORVELLA_FORBIDDEN_${name}})")
                message(FATAL_ERROR "layering: ${target} must not link ${item}")
            endif()
        endforeach()
    endforeach()
endfunction()
