# The compiler's warnings.
#
# Everything is built with -Wall -Wextra. The project's own sources (src,
# tests, bench, fuzz, cmake) get the stricter set below as well; the code
# moc and rcc generate does not (nothing here can change it), and the
# libraries' headers (Qt, GoogleTest, ICU...) come in as system headers,
# which the compiler keeps quiet.
#
# MUROKEY_WERROR turns every warning into an error. ./test sets it on all of
# its builds, so a warning fails the test run; a plain build (./run, cmake
# without options) leaves it off, so a newer compiler's new warning does not
# stop anyone from building the program.
option(MUROKEY_WERROR "Treat compiler warnings as errors (./test sets it)" OFF)

add_compile_options(-Wall -Wextra)
if(MUROKEY_WERROR)
  add_compile_options(-Werror)
endif()

# The stricter set. Each was measured over every source (gcc 12 and clang 14)
# before it went on, and what it found was fixed.
set(MUROKEY_STRICT_WARNINGS -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Woverloaded-virtual -Wconversion)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang's -Wconversion also takes in -Wsign-conversion, which gcc leaves out
  # of it for C++: every int used as an index or a size (20 in core and x11,
  # in the cipher's and the keymap's tables). -Wconversion means here what it
  # means to gcc: a conversion that may lose a value.
  list(APPEND MUROKEY_STRICT_WARNINGS -Wno-sign-conversion)
endif()

# murokey_strict_warnings(): called once every target exists; gives each
# source file of the project's own targets the stricter warnings.
function(murokey_strict_warnings)
  murokey_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<" OR NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      # Generated sources (rcc's, configured files) live in the build tree.
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE generated)
      if(generated)
        continue()
      endif()
      set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY
                   COMPILE_OPTIONS ${MUROKEY_STRICT_WARNINGS})
    endforeach()
  endforeach()
endfunction()

# Every buildsystem target defined in DIR and the folders below it.
function(murokey_collect_targets dir out_var)
  get_property(result DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    murokey_collect_targets(${subdir} more)
    list(APPEND result ${more})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
