# Every target links bch::warnings instead of touching global compiler flags.
add_library(bch_warnings INTERFACE)
add_library(bch::warnings ALIAS bch_warnings)
target_compile_options(bch_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(BCH_WARNINGS_AS_ERRORS)
  target_compile_options(bch_warnings INTERFACE -Werror)
endif()
