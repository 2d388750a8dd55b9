# Our own targets build with every warning as an error; third-party code is not touched.
function(nuvra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
