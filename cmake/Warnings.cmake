# Warnings for the project's own targets (not for Qt's generated moc files).
# VELMORA_WERROR makes them errors; ./test.sh (and so CI) turns it on, while ./run.sh and users' builds
# leave it off so that a newer compiler's new warning never stops someone building a release.
option(VELMORA_WERROR "Treat compiler warnings in the project's own code as errors" OFF)

function(velmora_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${VELMORA_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter
                           $<$<BOOL:${VELMORA_WERROR}>:-Werror>)
  endif()
endfunction()
