# Every target links bch::warnings instead of touching global compiler flags. Beyond -Wall
# -Wextra -Wpedantic, the set holds every warning that finds nothing in today's code, so that
# none creeps in: casts (old-style, alignment), class design (non-virtual destructors, hidden
# overloads), format strings, fall-through, and GCC's checks for duplicated conditions and
# logical operators.
add_library(bch_warnings INTERFACE)
add_library(bch::warnings ALIAS bch_warnings)
target_compile_options(bch_warnings INTERFACE
  -Wall -Wextra -Wpedantic
  -Wold-style-cast -Wcast-align -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference
  -Wformat=2 -Wimplicit-fallthrough -Wundef
)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(bch_warnings INTERFACE -Wduplicated-cond -Wduplicated-branches -Wlogical-op)
endif()
if(BCH_WARNINGS_AS_ERRORS)
  target_compile_options(bch_warnings INTERFACE -Werror)
endif()
