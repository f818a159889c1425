# The warning set every target of the project compiles with.
option(KELBRA_WERROR "Treat warnings as errors" OFF)

add_library(kelbra_warnings INTERFACE)
target_compile_options(kelbra_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wimplicit-fallthrough
  $<$<CXX_COMPILER_ID:GNU>:-Wsuggest-override>
  $<$<CXX_COMPILER_ID:Clang>:-Winconsistent-missing-override>)
if(KELBRA_WERROR)
  target_compile_options(kelbra_warnings INTERFACE -Werror)
endif()
