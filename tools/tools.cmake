# images.dat: the icons, drawn at build time by makeicons with the graphics
# kit for the bodies of the shipped galaxy, and compiled into the programs as
# their built-in copy.
add_executable(makeicons ${CMAKE_SOURCE_DIR}/tools/makeicons.cpp)
target_link_libraries(makeicons PRIVATE vx_platform)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/images.dat
  COMMAND makeicons ${CMAKE_SOURCE_DIR}/data/universe.dat ${CMAKE_BINARY_DIR}/images.dat
  DEPENDS makeicons ${CMAKE_SOURCE_DIR}/data/universe.dat VERBATIM)
vx_embed(builtin_images ${CMAKE_BINARY_DIR}/images.dat ${CMAKE_BINARY_DIR}/builtin_images.cpp)
add_custom_target(images_dat ALL DEPENDS ${CMAKE_BINARY_DIR}/images.dat)

# vxline: the line's traffic in a recording, as a person reads it, and a
# picture of the match.
add_executable(vxline ${CMAKE_SOURCE_DIR}/tools/vxline.cpp ${CMAKE_SOURCE_DIR}/tools/vxplot.cpp)
target_include_directories(vxline PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(vxline PRIVATE vx_hostrole vx_game)
