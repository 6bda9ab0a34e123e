# The block diagram's register configuration: timing figures, the register-dialog kit and the
# dialogs built on it. Added to the tessel_config library defined beside this file.
target_sources(tessel_config PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TimingFigures.cpp
)
target_include_directories(tessel_config PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(tessel_config_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/ConfigTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TimingFiguresTest.cpp
)
target_link_libraries(tessel_config_tests PRIVATE tessel_config GTest::gtest Qt6::Widgets)
gtest_discover_tests(tessel_config_tests PROPERTIES ENVIRONMENT "${SUITE_TEST_ENV}" DISCOVERY_TIMEOUT 60)
