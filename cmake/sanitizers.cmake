# ZORVEL_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, halting on the first error.
option(ZORVEL_SANITIZE "Build with ASan and UBSan" OFF)
if(ZORVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# ZORVEL_TSAN=ON builds everything with ThreadSanitizer (scripts/test builds
# and runs the thread tests so); it cannot be combined with ZORVEL_SANITIZE.
option(ZORVEL_TSAN "Build with ThreadSanitizer" OFF)
if(ZORVEL_TSAN)
  if(ZORVEL_SANITIZE)
    message(FATAL_ERROR "ZORVEL_TSAN and ZORVEL_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
