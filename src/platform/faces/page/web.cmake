# The page (userplayer for a browser), built beside the native programs when
# emscripten is installed, for the browser test: a build of its own in
# page/, with emscripten's compiler, from the sources the native build
# generates.  `make web` builds the same into build-web/.
find_program(VX_EMCMAKE emcmake)
set(VX_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set(VX_PAGE_JOBS 2 CACHE STRING "Compilers the page's build runs at once")
if(VX_EMCMAKE)
  add_custom_target(page ALL
    COMMAND ${VX_EMCMAKE} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/src/platform/faces/page -B ${VX_PAGE_DIR}
            -DVX_GENERATED=${CMAKE_BINARY_DIR} -DCMAKE_BUILD_TYPE=Release
    COMMAND ${CMAKE_COMMAND} --build ${VX_PAGE_DIR} -j${VX_PAGE_JOBS}
    DEPENDS ${CMAKE_BINARY_DIR}/fontdata.cpp ${CMAKE_BINARY_DIR}/builtin_universe.cpp
            ${CMAKE_BINARY_DIR}/builtin_keydefs.cpp ${CMAKE_BINARY_DIR}/builtin_images.cpp
    COMMENT "Building the page with emscripten" VERBATIM)
endif()

# The browser test: the page against the host that serves it, in a headless
# chromium driven by Debian's python3 (which has python3-websockets).  It
# says why it is skipped where the browser or the page is missing.
if(BUILD_TESTING)
  find_program(VX_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT VX_SYSTEM_PYTHON)
    find_program(VX_SYSTEM_PYTHON python3)
  endif()
  if(VX_SYSTEM_PYTHON)
    add_test(NAME page.PlaysTheHostFromABrowser
      COMMAND ${VX_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/page/page_test.py --hostplayer $<TARGET_FILE:hostplayer>
              --vxline $<TARGET_FILE:vxline> --page ${VX_PAGE_DIR}/web)
    # The browser is heavy: it runs by itself, beside no other test.
    set_tests_properties(page.PlaysTheHostFromABrowser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RUN_SERIAL TRUE)
  endif()
endif()
