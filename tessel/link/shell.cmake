# The application shell: the main window with the board bring-up, and the firmware search.
add_library(tessel_shell STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FileUtils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QM4730TopLevelFrm.cpp
)
set_target_properties(tessel_shell PROPERTIES AUTOMOC ON)
target_include_directories(tessel_shell PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tessel_shell PUBLIC
    tessel_link tessel_config tessel_demo tessel_controls tessel_platform Qt6::Widgets)

add_executable(tessel_shell_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/ShellTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/FileUtilsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/QM4730TopLevelFrmTest.cpp
)
target_link_libraries(tessel_shell_tests PRIVATE
    tessel_shell tessel_testing GTest::gtest Qt6::Widgets)
gtest_discover_tests(tessel_shell_tests NO_PRETTY_VALUES PROPERTIES ENVIRONMENT "${SUITE_TEST_ENV}" DISCOVERY_TIMEOUT 60)
