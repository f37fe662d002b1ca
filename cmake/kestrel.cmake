# kestrel_library(NAME DIR [DEPENDS lib ...])
# One static library per layer, made of every .cpp below DIR, linking the
# libraries of the layers below it that it uses. There is no link group: a
# call from a lower layer into a higher one is an undefined reference.
function(kestrel_library name dir)
  cmake_parse_arguments(KL "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(NOT srcs)
    set(srcs "${PROJECT_SOURCE_DIR}/src/empty.cpp")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${KL_DEPENDS} Threads::Threads ${CMAKE_DL_LIBS})
endfunction()
