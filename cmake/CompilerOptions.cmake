# Warnings and sanitizers for every target of ours, set in one place.
add_library(pulsegram_options INTERFACE)
target_compile_options(pulsegram_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                       -Wno-sign-conversion)
if(PULSEGRAM_WARNINGS_AS_ERRORS)
  target_compile_options(pulsegram_options INTERFACE -Werror)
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
