# The register editor: the program's number reading and forms, the register file and the
# editor window.
if(TARGET tessel_link)
    target_sources(tessel_link PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/NumberText.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RegisterFile.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RegCtrlFrm.cpp
    )
    # The editor window is a Qt object built from the window controls.
    set_target_properties(tessel_link PROPERTIES AUTOMOC ON)
    target_link_libraries(tessel_link PUBLIC tessel_controls)

    add_executable(tessel_editor_tests
        ${CMAKE_CURRENT_LIST_DIR}/tests/RegCtrlFrmTestMain.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/NumberTextTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/RegisterFileTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/RegCtrlFrmTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/RegCtrlFrmBoardTest.cpp
    )
    target_compile_definitions(tessel_editor_tests PRIVATE
        REGISTER_FILE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/fixtures")
    target_link_libraries(tessel_editor_tests PRIVATE
        tessel_link tessel_controls tessel_testing GTest::gtest Qt6::Widgets)
    gtest_discover_tests(tessel_editor_tests NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "${SUITE_TEST_ENV}" DISCOVERY_TIMEOUT 60)
endif()
