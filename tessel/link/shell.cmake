# The application shell: the main window with the board bring-up, and the firmware search.
add_library(tessel_shell STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FileUtils.cpp
)
target_include_directories(tessel_shell PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(tessel_shell_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/ShellTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/FileUtilsTest.cpp
)
target_link_libraries(tessel_shell_tests PRIVATE tessel_shell GTest::gtest Qt6::Widgets)
gtest_discover_tests(tessel_shell_tests PROPERTIES ENVIRONMENT "${SUITE_TEST_ENV}" DISCOVERY_TIMEOUT 60)
