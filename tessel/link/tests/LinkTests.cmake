# Tests of register access, the register map, the stage records and the combo type-ahead.
add_executable(tessel_link_tests
    ${CMAKE_CURRENT_LIST_DIR}/USB_UtilsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegisterMapTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Control_UtilsTest.cpp
)
target_link_libraries(tessel_link_tests PRIVATE tessel_link tessel_testing tessel_test_main
                                                GTest::gtest)
gtest_discover_tests(tessel_link_tests PROPERTIES ENVIRONMENT "${SUITE_TEST_ENV}"
                     DISCOVERY_TIMEOUT 60)
