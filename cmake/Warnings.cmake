# SPDX-License-Identifier: MIT
# Every target of ours builds with the same warnings; CI turns them into errors.
function(marrowvale_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
  if(MARROWVALE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
