# libFuzzer targets (clang only).  The game and the machine are built with
# the fuzzer's coverage so that it can steer into them; every target runs
# for a few seconds as a test, on a copy of its corpus, and longer by hand:
#   build/fuzz_link_host -max_total_time=600 /tmp/new tests/fuzz/corpus/link_host
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VX_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()

foreach(lib vx_platform vx_game vx_hostrole vx_userrole)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()
set(VX_FUZZ_IGNORE ${CMAKE_SOURCE_DIR}/tests/fuzz/machinery.ignore)
# The machine and the game take the ignore list; a file taken off (or put
# back on) it, or a function, is compiled again.
foreach(lib vx_platform vx_game)
  target_compile_options(${lib} PRIVATE -fsanitize-coverage-ignorelist=${VX_FUZZ_IGNORE})
  get_target_property(lib_sources ${lib} SOURCES)
  set_source_files_properties(${lib_sources} PROPERTIES OBJECT_DEPENDS ${VX_FUZZ_IGNORE})
endforeach()
# Everything that links the instrumented code needs the coverage callbacks.
target_link_options(vx_platform INTERFACE -fsanitize=fuzzer-no-link)

set(VX_FUZZ_SECONDS 5 CACHE STRING "How long each fuzz target runs as a test")

function(vx_fuzz name role)
  add_executable(fuzz_${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}.cpp
    ${CMAKE_SOURCE_DIR}/tests/fuzz/sanitizer.cpp)
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer
    -fsanitize-coverage-ignorelist=${VX_FUZZ_IGNORE})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  if(role)
    target_link_libraries(fuzz_${name} PRIVATE vx_${role}role vx_game)
  else()
    target_link_libraries(fuzz_${name} PRIVATE vx_platform)
  endif()
  if(BUILD_TESTING)
    add_test(NAME fuzz_${name}
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/fuzz/run.sh $<TARGET_FILE:fuzz_${name}>
              ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name} ${VX_FUZZ_SECONDS})
    set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()

vx_fuzz(link_host host)
vx_fuzz(link_user user)
vx_fuzz(stall host)
vx_fuzz(universe host)
vx_fuzz(images host)
vx_fuzz(keydefs host)
vx_fuzz(keyscript "")
vx_fuzz(modem "")
vx_fuzz(recording "")
