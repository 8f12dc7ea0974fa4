# The machine's fonts, read from the packaged font files at build time and
# compiled in: the text screen's Terminus 8 x 14 (Debian console-setup-linux)
# and the graphics kit's stroked Hershey font (Debian hershey-fonts-data).
# The first console font has all of code page 437's line and block graphics;
# the second fills in the few letters it lacks (å, Å, ì, ò).
set(VX_STROKE_FONT /usr/share/hershey-fonts/futural.jhf)
set(VX_CONSOLE_FONTS
  /usr/share/consolefonts/FullGreek-Terminus14.psf.gz
  /usr/share/consolefonts/Uni2-Terminus14.psf.gz)
foreach(font ${VX_STROKE_FONT} ${VX_CONSOLE_FONTS})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "font ${font} is missing: install the Debian packages console-setup-linux and "
      "hershey-fonts-data")
  endif()
endforeach()

find_package(ZLIB REQUIRED)
add_executable(fontdata ${CMAKE_SOURCE_DIR}/tools/fontdata.cpp)
target_link_libraries(fontdata PRIVATE ZLIB::ZLIB)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/fontdata.cpp
  COMMAND fontdata ${CMAKE_BINARY_DIR}/fontdata.cpp ${VX_STROKE_FONT} ${VX_CONSOLE_FONTS}
  DEPENDS fontdata ${VX_STROKE_FONT} ${VX_CONSOLE_FONTS} VERBATIM)
target_sources(vx_platform PRIVATE ${CMAKE_BINARY_DIR}/fontdata.cpp)

# The host's web server (webhost.cpp): Boost.Beast, header-only, on a
# thread of its own.  The page's files are where the web build writes them.
find_package(Boost 1.74 REQUIRED)
find_package(Threads REQUIRED)
target_link_libraries(vx_platform PRIVATE Boost::headers Threads::Threads)
target_compile_definitions(vx_platform PRIVATE VX_WEBDIR="${CMAKE_SOURCE_DIR}/build-web/web")
