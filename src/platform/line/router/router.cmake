# The router client beside the modem: NAT-PMP (libnatpmp) and UPnP
# (libminiupnpc), Debian's libnatpmp-dev and libminiupnpc-dev.  As with
# SDL2, their headers reach this folder alone, and the machine links them
# through it without passing them on to the game.
find_path(VX_NATPMP_INCLUDE natpmp.h)
find_library(VX_NATPMP_LIBRARY natpmp)
pkg_check_modules(MINIUPNPC IMPORTED_TARGET miniupnpc)
if(NOT VX_NATPMP_INCLUDE OR NOT VX_NATPMP_LIBRARY OR NOT MINIUPNPC_FOUND)
  message(FATAL_ERROR "the router client needs libnatpmp and libminiupnpc: install the Debian packages "
    "libnatpmp-dev and libminiupnpc-dev (tools/install-deps.sh)")
endif()
find_package(Threads REQUIRED)
add_library(vx_router OBJECT ${CMAKE_CURRENT_LIST_DIR}/router.cpp)
target_include_directories(vx_router PRIVATE ${CMAKE_SOURCE_DIR}/src ${VX_NATPMP_INCLUDE})
target_link_libraries(vx_router PRIVATE PkgConfig::MINIUPNPC ${VX_NATPMP_LIBRARY} Threads::Threads)
target_link_libraries(vx_platform PRIVATE vx_router)

# The router lab's window case reads the window's title through Xlib.
function(vx_router_tests)
  find_package(X11)
  if(TARGET test_router AND SDL2_FOUND AND X11_FOUND)
    target_link_libraries(test_router PRIVATE X11::X11)
    target_compile_definitions(test_router PRIVATE VX_LAB_WINDOW)
  endif()
endfunction()
cmake_language(DEFER CALL vx_router_tests)
