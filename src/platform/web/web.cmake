# The page (userplayer for a browser), built beside the native programs when
# emscripten is installed, for the browser test: a build of its own in
# page/, with emscripten's compiler, from the sources the native build
# generates.  `make web` builds the same into build-web/.
find_program(VX_EMCMAKE emcmake)
set(VX_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set(VX_PAGE_JOBS 2 CACHE STRING "Compilers the page's build runs at once")
if(VX_EMCMAKE AND NOT VX_SANITIZE)
  add_custom_target(page ALL
    COMMAND ${VX_EMCMAKE} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/src/platform/web -B ${VX_PAGE_DIR}
            -DVX_GENERATED=${CMAKE_BINARY_DIR} -DCMAKE_BUILD_TYPE=Release
    COMMAND ${CMAKE_COMMAND} --build ${VX_PAGE_DIR} -j${VX_PAGE_JOBS}
    DEPENDS ${CMAKE_BINARY_DIR}/fontdata.cpp ${CMAKE_BINARY_DIR}/builtin_universe.cpp
            ${CMAKE_BINARY_DIR}/builtin_keydefs.cpp ${CMAKE_BINARY_DIR}/builtin_images.cpp
    COMMENT "Building the page with emscripten" VERBATIM)
endif()
