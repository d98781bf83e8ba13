# vz_library(name DEPS ...): a static library from every source file in src/<name>/.
# A folder with no sources yet still yields an (empty) library so that links stay stable.
function(vz_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp
       ${PROJECT_SOURCE_DIR}/src/${name}/*.c
       ${PROJECT_SOURCE_DIR}/src/${name}/*.h
       ${PROJECT_SOURCE_DIR}/src/${name}/*.qrc)
  if(NOT _srcs)
    set(_stub ${CMAKE_BINARY_DIR}/stubs/${name}_stub.cpp)
    file(WRITE ${_stub} "namespace vz_stub_${name} { int unused = 0; }\n")
    set(_srcs ${_stub})
  endif()
  # A header added after the first build is not in automoc's dependency list: let every
  # re-configure (which a changed glob triggers) run automoc again.
  file(REMOVE ${CMAKE_BINARY_DIR}/vz_${name}_autogen/timestamp)
  add_library(vz_${name} STATIC ${_srcs})
  target_include_directories(vz_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vz_${name} PUBLIC ${ARG_DEPS})
endfunction()

# The libraries the program and every test link, highest first.
set(VZ_ALL_LIBS vz_search vz_cards vz_bundles vz_sheets vz_books vz_viewer vz_address vz_shell vz_gis vz_platform
    CACHE INTERNAL "")
