# Tests of register access, the register map, the stage records and the combo type-ahead.
add_executable(tessel_link_tests
    ${CMAKE_CURRENT_LIST_DIR}/USB_UtilsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegisterMapTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Control_UtilsTest.cpp
)
target_link_libraries(tessel_link_tests PRIVATE tessel_link tessel_testing tessel_test_main
                                                GTest::gtest)
# Register access against the simulated board, once the board's control surface exists.
if(EXISTS ${CMAKE_SOURCE_DIR}/usb-drivers/include/SimBoardControl.h)
    target_sources(tessel_link_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SimulatedBoardTest.cpp)
endif()
gtest_discover_tests(tessel_link_tests NO_PRETTY_VALUES PROPERTIES ENVIRONMENT "${SUITE_TEST_ENV}"
                     DISCOVERY_TIMEOUT 60)
