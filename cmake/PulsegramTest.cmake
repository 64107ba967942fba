# pulsegram_add_test(NAME SOURCES file... [LIBRARIES target...] [DEFINITIONS def...] [GUI]
#                    [TIMEOUT seconds] [AT_SCALE_2 gtest-filter])
# One GoogleTest program whose tests CTest runs one by one. A GUI program gets the shared main,
# which makes the application object and drives the real widgets on Qt's offscreen platform
# unless QT_QPA_PLATFORM names another. AT_SCALE_2 runs the tests it selects once more on a
# screen of twice the density (QT_SCALE_FACTOR=2), named with the suffix .AtScale2.
function(pulsegram_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "GUI" "TIMEOUT;AT_SCALE_2" "SOURCES;LIBRARIES;DEFINITIONS")
  add_executable(${name} ${test_SOURCES})
  target_compile_definitions(${name} PRIVATE ${test_DEFINITIONS})
  target_link_libraries(${name} PRIVATE ${test_LIBRARIES} pulsegram_options)
  if(test_GUI)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE pulsegram_gui_test_support)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set(properties DISCOVERY_TIMEOUT 60)
  if(test_TIMEOUT)
    list(APPEND properties TIMEOUT ${test_TIMEOUT})
  endif()
  gtest_discover_tests(${name} PROPERTIES ${properties})
  if(test_AT_SCALE_2)
    gtest_discover_tests(${name} TEST_SUFFIX .AtScale2 TEST_FILTER ${test_AT_SCALE_2}
                         PROPERTIES ${properties} ENVIRONMENT QT_SCALE_FACTOR=2)
  endif()
endfunction()
