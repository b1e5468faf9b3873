# -Wall -Wextra for everything this project compiles.  ZORVEL_WERROR makes
# them errors; it defaults to the environment variable of the same name, which
# scripts/test sets for every build it makes.  A user's own build never fails
# on a warning that a newer or older compiler invents.
if(DEFINED ENV{ZORVEL_WERROR})
  set(zorvel_werror_default $ENV{ZORVEL_WERROR})
else()
  set(zorvel_werror_default OFF)
endif()
option(ZORVEL_WERROR "Treat compiler warnings as errors" ${zorvel_werror_default})
add_compile_options(-Wall -Wextra)
if(ZORVEL_WERROR)
  add_compile_options(-Werror)
endif()
