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
  # On X the window's name is also written through Xlib.
  find_package(X11)
  if(X11_FOUND)
    target_link_libraries(vx_window PRIVATE X11::X11)
    target_compile_definitions(vx_window PRIVATE VX_X11)
  endif()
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

# The desktop's start lies beside the programs and finds the shipped data
# from where it lies itself, so an install works wherever it is put (a
# prefix given to cmake --install, a staging DESTDIR, a moved tree).  The
# build tree's copy, for the tests, finds the build tree's.
function(vx_start_script output data)
  string(REPLACE "'" "'\\''" data "${data}")
  set(VX_START_DATA "'${data}'")
  configure_file(${CMAKE_SOURCE_DIR}/data/vextara-start.in ${output} @ONLY)
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  vx_start_script(${CMAKE_BINARY_DIR}/install/vextara-start "${CMAKE_INSTALL_FULL_DATADIR}/vextara")
else()
  file(RELATIVE_PATH VX_BIN_TO_DATA /root/${CMAKE_INSTALL_BINDIR} /root/${CMAKE_INSTALL_DATADIR}/vextara)
  vx_start_script(${CMAKE_BINARY_DIR}/install/vextara-start "${VX_BIN_TO_DATA}")
endif()
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/vextara-start DESTINATION ${CMAKE_INSTALL_BINDIR})
vx_start_script(${CMAKE_BINARY_DIR}/vextara-start share/vextara)

# A desktop entry runs its Exec without the user's PATH in mind, so it names
# the start by its full path, known only when the install runs: the prefix
# of cmake --install --prefix is the install's CMAKE_INSTALL_PREFIX, not the
# configured one.
install(CODE "
  set(VX_ENTRY_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
  set(VX_ENTRY_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
  set(VX_ENTRY_IN [[${CMAKE_SOURCE_DIR}/data/vextara.desktop]])
  include([[${CMAKE_SOURCE_DIR}/tools/desktopentry.cmake]])
")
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
