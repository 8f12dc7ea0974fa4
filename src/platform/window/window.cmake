# The window face: an SDL2 window, speaker and joystick for the stand-in PC.
# Without SDL2 the programs are built headless only.
# SDL2's include path reaches the window face alone: its files are built on
# their own and go into the machine, which links SDL2 through them without
# taking its headers (nor passing them on to the game).
if(SDL2_FOUND)
  file(GLOB VX_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  add_library(vx_window OBJECT ${VX_WINDOW_SOURCES})
  target_include_directories(vx_window PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vx_window PRIVATE PkgConfig::SDL2 PNG::PNG)
  target_link_libraries(vx_platform PRIVATE vx_window)
  target_compile_definitions(vx_platform PRIVATE VX_WINDOW)
else()
  message(STATUS "SDL2 not found: the programs will run with --headless only")
endif()

# The programs' default data and a desktop entry, in the usual places.
include(GNUInstallDirs)
install(FILES
  ${CMAKE_SOURCE_DIR}/data/universe.dat
  ${CMAKE_SOURCE_DIR}/data/keydefs.dat
  ${CMAKE_BINARY_DIR}/images.dat
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vextara)
install(FILES ${CMAKE_SOURCE_DIR}/data/vextara.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The desktop's start: the installed one finds the programs and the data
# where they are installed; the build tree's, for the tests, finds them in
# the build tree.
set(VX_START_BIN ${CMAKE_INSTALL_FULL_BINDIR})
set(VX_START_DATA ${CMAKE_INSTALL_FULL_DATADIR}/vextara)
configure_file(${CMAKE_SOURCE_DIR}/data/vextara-start.in ${CMAKE_BINARY_DIR}/install/vextara-start @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/vextara-start DESTINATION ${CMAKE_INSTALL_BINDIR})
set(VX_START_BIN ${CMAKE_BINARY_DIR})
set(VX_START_DATA ${CMAKE_BINARY_DIR}/share/vextara)
configure_file(${CMAKE_SOURCE_DIR}/data/vextara-start.in ${CMAKE_BINARY_DIR}/vextara-start @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/share/vextara/images.dat
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/vextara
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/universe.dat ${CMAKE_SOURCE_DIR}/data/keydefs.dat
          ${CMAKE_BINARY_DIR}/images.dat ${CMAKE_BINARY_DIR}/share/vextara/
  DEPENDS images_dat ${CMAKE_BINARY_DIR}/images.dat ${CMAKE_SOURCE_DIR}/data/universe.dat
          ${CMAKE_SOURCE_DIR}/data/keydefs.dat VERBATIM)
add_custom_target(start_data ALL DEPENDS ${CMAKE_BINARY_DIR}/share/vextara/images.dat)

# The window tests close the window as a window manager does, through Xlib.
function(vx_window_tests)
  if(TARGET test_window)
    find_package(X11 REQUIRED)
    target_link_libraries(test_window PRIVATE X11::X11 PkgConfig::SDL2)
  endif()
endfunction()
if(SDL2_FOUND)
  cmake_language(DEFER CALL vx_window_tests)
endif()
