# ZORVEL_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, halting on the first error.
option(ZORVEL_SANITIZE "Build with ASan and UBSan" OFF)
if(ZORVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
