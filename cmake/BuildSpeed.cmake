# Faster rebuilds: a compiler cache shared by every checkout under one parent
# folder (paths are hashed relative to it), and the mold linker when present.
# Both are optional; without them the build is the same, only slower.
option(KELBRA_CCACHE "Compile through ccache when it is installed" ON)
option(KELBRA_FAST_LINKER "Link with mold when it is installed" ON)

find_program(KELBRA_CCACHE_PROGRAM ccache)
if(KELBRA_CCACHE AND KELBRA_CCACHE_PROGRAM)
  get_filename_component(kelbra_checkout_parent "${PROJECT_SOURCE_DIR}/.." ABSOLUTE)
  set(kelbra_launcher /usr/bin/env CCACHE_BASEDIR=${kelbra_checkout_parent}
      CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=20G ${KELBRA_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${kelbra_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${kelbra_launcher})
endif()

find_program(KELBRA_MOLD_PROGRAM mold)
if(KELBRA_FAST_LINKER AND KELBRA_MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()
