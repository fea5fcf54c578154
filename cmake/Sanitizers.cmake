# Sanitizers for every target, through bch::sanitizers, which bch::warnings links: set
# BCH_SANITIZERS to a list such as "address;undefined" (the asan preset does). With BCH_FUZZ
# every target also gets clang's coverage hooks for libFuzzer (-fsanitize=fuzzer-no-link); the
# fuzz binaries add the libFuzzer runtime themselves.
set(BCH_SANITIZERS "" CACHE STRING "Sanitizers for every target, e.g. address;undefined")

add_library(bch_sanitizers INTERFACE)
add_library(bch::sanitizers ALIAS bch_sanitizers)

if(BCH_SANITIZERS)
  list(JOIN BCH_SANITIZERS "," bch_sanitizer_list)
  target_compile_options(bch_sanitizers INTERFACE -fsanitize=${bch_sanitizer_list}
                         -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(bch_sanitizers INTERFACE -fsanitize=${bch_sanitizer_list})
endif()

if(BCH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BCH_FUZZ needs clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++")
  endif()
  target_compile_options(bch_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

target_link_libraries(bch_warnings INTERFACE bch::sanitizers)
