# Adds every sub-folder of the current folder that has a CMakeLists.txt.
function(zimbrel_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# zimbrel_floor(NAME FILES pattern... [EXCLUDE path...] [DEPS target...])
#
# A static library of the files under src/ that the patterns name (globs relative to src/, one
# folder deep each: "main/*", "event_tap/socket/*"). Its .cpp files are compiled; its headers
# (and .def tables) are the only ones it shows: each is linked into an include folder of the
# library's own, under its path below src/, and that folder is the library's public include
# path. A library sees its own headers and those of the libraries it links (DEPS, public), and
# nothing else of src/: an include that runs up a floor names a file that is not there, and
# the build stops. A library without .cpp files is an interface library.
function(zimbrel_floor name)
  cmake_parse_arguments(ARG "" "" "FILES;EXCLUDE;DEPS" ${ARGN})
  set(include_root ${CMAKE_BINARY_DIR}/floors/${name})
  file(REMOVE_RECURSE ${include_root})
  file(MAKE_DIRECTORY ${include_root})
  set(sources)
  foreach(pattern IN LISTS ARG_FILES)
    file(GLOB found LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src
         ${CMAKE_SOURCE_DIR}/src/${pattern})
    list(REMOVE_ITEM found ${ARG_EXCLUDE})
    foreach(file IN LISTS found)
      if(file MATCHES "\\.cpp$")
        list(APPEND sources ${CMAKE_SOURCE_DIR}/src/${file})
      elseif(file MATCHES "\\.(hpp|def)$")
        get_filename_component(folder ${include_root}/${file} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${file} ${include_root}/${file} SYMBOLIC)
      endif()
    endforeach()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${include_root})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${include_root})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zimbrel_test(NAME SOURCES... [LIBS ...] [LABELS ...] [DEFINES ...] [NEEDS target...]
#              [LOCKS resource...] [ENVIRONMENT VAR=value...] [PREFIX text])
#
# One GoogleTest executable registered with CTest, with the tests folder on its include path
# (tests/support). NEEDS MACRO=target...: programs the tests run (the daemon, a tool); each is
# built first and its path given to the tests as the macro (ZIMBREL_BINARY=zimbrel).
# LOCKS: CTest resource locks (the scripting service's fixed port). PREFIX: put before the
# name of each test in CTest, for a program that runs another one's tests in other conditions.
function(zimbrel_test name)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;LIBS;LABELS;DEFINES;NEEDS;LOCKS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  foreach(need IN LISTS ARG_NEEDS)
    string(REPLACE "=" ";" pair "${need}")
    list(GET pair 0 macro)
    list(GET pair 1 program)
    add_dependencies(${name} ${program})
    target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${program}>")
  endforeach()
  # The ThreadSanitizer build runs only the concurrency tests: the others exist as targets
  # (their folders may configure them further) but are neither built nor registered.
  if(ZIMBREL_SANITIZE STREQUAL "thread" AND NOT "concurrency" IN_LIST ARG_LABELS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  # Each property goes in only when it has a value: the list is flattened into key/value
  # pairs, so an empty value would shift every later key into the value before it (a lost
  # resource lock lets two tests take the scripting service's port at once).
  set(properties TIMEOUT 120)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # A test that holds a lock runs alone among those that share it: they are started first (their
  # cost above every other's, where CTest has no times of its own yet, as in a fresh build), so
  # that their one-at-a-time chain overlaps the rest of the suite rather than trailing it.
  if(ARG_LOCKS)
    list(APPEND properties RESOURCE_LOCK "${ARG_LOCKS}" COST 1000)
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  # Under AddressSanitizer leaks are looked for as every test program ends, and every program it
  # starts (the tests hand their sanitizer options on); what other libraries leak themselves is
  # let through by name (tests/lsan.supp). LeakSanitizer's own record of the thread-local blocks
  # of libraries loaded at run time (taken from calls to __tls_get_addr) can hold a range that
  # is not there, on which its check crashes (a daemon whose transport library reconnected): it
  # goes without that record. Those blocks are still seen, as memory the dynamic linker
  # allocated and each thread's own data points to.
  if(ZIMBREL_SANITIZE MATCHES "address")
    list(APPEND properties ENVIRONMENT_MODIFICATION
      "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:intercept_tls_get_addr=0")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_PREFIX}" PROPERTIES ${properties})
endfunction()

# zimbrel_compile_ucs_list(OUTPUT LIST FUNCTION)
#
# Runs the generator (tools/ucs-tables) over the UCS category list LIST: OUTPUT is a C++ source
# defining `const CompiledList& FUNCTION()` (a qualified name) with the parsed list in
# read-only data. Add OUTPUT to a target of the same folder.
function(zimbrel_compile_ucs_list output list function)
  add_custom_command(OUTPUT ${output}
    COMMAND ucs-tables ${list} ${output} ${function}
    DEPENDS ucs-tables ${list}
    COMMENT "Compiling the UCS category list into ${output}"
    VERBATIM)
endfunction()
