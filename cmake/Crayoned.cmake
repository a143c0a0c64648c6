# Module helpers. Each module folder holds a CMakeLists.txt with one call:
#
#   crayoned_module(APPKit_Cards DEPENDS APPKit_Support)
#
# which builds a static library from the folder's own .cpp/.h files (add
# SOURCES to list them explicitly, LIBS for external libraries). Modules named
# APPKit_* join the APPKit aggregate, App_* the CrayonedApp aggregate and
# Platform_* both Platform and CrayonedApp.

function(crayoned_add_subdirectories root)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${root}/*)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${root}/CMakeLists.txt)
        add_subdirectory(${CMAKE_SOURCE_DIR}/${root})
        return()
    endif()
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

function(crayoned_module name)
    cmake_parse_arguments(M "" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
    if(NOT M_SOURCES)
        file(GLOB M_SOURCES CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    endif()
    add_library(${name} STATIC ${M_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Qt6::Core ${M_DEPENDS} ${M_LIBS})
    if(name MATCHES "^APPKit_")
        set_property(GLOBAL APPEND PROPERTY CRAYONED_APPKIT_MODULES ${name})
    elseif(name MATCHES "^Platform_")
        set_property(GLOBAL APPEND PROPERTY CRAYONED_PLATFORM_MODULES ${name})
    else()
        set_property(GLOBAL APPEND PROPERTY CRAYONED_APP_MODULES ${name})
    endif()
endfunction()

function(crayoned_finish_aggregates)
    get_property(appkit GLOBAL PROPERTY CRAYONED_APPKIT_MODULES)
    get_property(platform GLOBAL PROPERTY CRAYONED_PLATFORM_MODULES)
    get_property(app GLOBAL PROPERTY CRAYONED_APP_MODULES)
    add_library(APPKit INTERFACE)
    target_link_libraries(APPKit INTERFACE ${appkit})
    add_library(Platform INTERFACE)
    target_link_libraries(Platform INTERFACE ${platform})
    add_library(CrayonedApp INTERFACE)
    target_link_libraries(CrayonedApp INTERFACE APPKit Platform ${app} Qt6::Widgets)
endfunction()

# A GoogleTest binary. Sources default to the calling folder's .cpp files.
#   crayoned_test(tests_cards DEPENDS APPKit_Cards [GUI])
function(crayoned_test name)
    cmake_parse_arguments(T "GUI" "" "SOURCES;DEPENDS" ${ARGN})
    if(NOT T_SOURCES)
        file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    endif()
    add_executable(${name} ${T_SOURCES})
    if(T_GUI)
        target_link_libraries(${name} PRIVATE TestMainGui)
    else()
        target_link_libraries(${name} PRIVATE TestMain)
    endif()
    target_link_libraries(${name} PRIVATE ${T_DEPENDS} GTest::gmock)
    target_compile_definitions(${name} PRIVATE CRAYONED_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60
        DISCOVERY_TIMEOUT 60)
endfunction()

# A Google Benchmark program, built with the project and run by hand.
function(crayoned_benchmark name)
    cmake_parse_arguments(B "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_DEPENDS} TestSupport benchmark::benchmark)
endfunction()
