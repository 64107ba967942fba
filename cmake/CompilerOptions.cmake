# Warnings and sanitizers for every target of ours, set in one place.
add_library(pulsegram_options INTERFACE)
target_compile_options(pulsegram_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                       -Wno-sign-conversion)
if(PULSEGRAM_WARNINGS_AS_ERRORS)
  target_compile_options(pulsegram_options INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O2 sees overlapping copies inside std::string's own operator+ where none can be
  # (GCC bug 105329), in Release builds only; the warning is kept for every other compiler.
  target_compile_options(pulsegram_options INTERFACE -Wno-restrict)
endif()
if(PULSEGRAM_SANITIZE)
  # A float converted to an integer that cannot hold it is undefined behaviour too, though
  # neither compiler counts it as "undefined".
  set(sanitize_flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                     -fno-omit-frame-pointer)
  target_compile_options(pulsegram_options INTERFACE ${sanitize_flags})
  target_link_options(pulsegram_options INTERFACE ${sanitize_flags})
endif()
if(PULSEGRAM_FUZZ)
  # Coverage feedback for libFuzzer in every target of ours; the fuzz targets add the driver.
  target_compile_options(pulsegram_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
