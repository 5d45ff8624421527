# Helpers shared by every folder, so an area adds its code, tests, tools and
# benchmarks without touching the frame.

option(TALLORA_PCH "Precompile the headers every unit shares" ON)

# Files compile in batches of 8 per target: the inline code and template
# instances they share (Qt's widgets and containers, the coroutine machinery,
# the record kit, the test framework) are generated once per batch instead of
# once per file, which more than halves the cold build. An edit recompiles its
# batch; configure with -DTALLORA_UNITY=OFF while iterating on one file for
# long. Files keep their file-local names unique within their target for it.
option(TALLORA_UNITY "Compile each target's files in batches" ON)
function(tallora_unity target)
  if(TALLORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A type in an anonymous namespace is fine in its own file; in a batch GCC
    # takes the included file for a header and warns about it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Each test binary that links the area libraries statically carries its own
# copy of the whole application (hundreds of MB under the sanitizers), and
# linking it dominates an incremental build. Shared area libraries are linked
# once and loaded by every test. The shipped build keeps them static inside
# the application library, so the release run of the tests covers that form.
option(TALLORA_SHARED_AREAS "Build the area libraries as shared libraries" OFF)
if(TALLORA_SHARED_AREAS)
  set(TALLORA_AREA_KIND SHARED)
else()
  set(TALLORA_AREA_KIND STATIC)
endif()

# With shared area libraries a program finds their code when it starts, so an
# edit inside one relinks that library only, not every library and test
# program above it. A changed declaration still recompiles (and so relinks)
# the units that include it.
function(tallora_link_shared_loosely target)
  if(TALLORA_SHARED_AREAS)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS_NO_SHARED ON)
  endif()
endfunction()

# Precompiled headers: one header set is compiled once per kind of unit
# (library code, widget code, tests) and reused by every target of that kind.
# Reusing needs identical compile flags, so each kind owns a small target the
# others borrow from; the first target of a kind to ask becomes its owner.
function(tallora_precompile target kind)
  if(NOT TALLORA_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY TALLORA_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${kind}_pch.h)
    set_property(GLOBAL PROPERTY TALLORA_PCH_OWNER_${kind} ${target})
  endif()
endfunction()

# tallora_area_library(<name> PCH <core|widgets> LINKS <target>...
#                      [LINKS_IF_FOUND <target>...] SOURCES <file>...)
# One layer of the application library. It links only the layers below it;
# scripts/check_layers reads these lists and refuses an include that goes up.
# LINKS_IF_FOUND: outside libraries linked privately where their package was
# found (a platform's own), left out elsewhere. A layer's links are all
# written here, so the check sees every one.
function(tallora_area_library name)
  cmake_parse_arguments(A "" "PCH" "LINKS;LINKS_IF_FOUND;SOURCES" ${ARGN})
  add_library(${name} ${TALLORA_AREA_KIND} ${A_SOURCES})
  # No <name>_EXPORTS define: nothing reads it, and without it the units
  # compile to the same command in both forms and share the compiler cache.
  set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  tallora_unity(${name})
  tallora_link_shared_loosely(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  foreach(link ${A_LINKS_IF_FOUND})
    if(TARGET ${link})
      target_link_libraries(${name} PRIVATE ${link})
    endif()
  endforeach()
  tallora_precompile(${name} ${A_PCH})
endfunction()

# What every test program and bench smoke run finds in its environment.
# detect_stack_use_after_return: a coroutine that writes through a pointer into
# a frame that has returned (a test body an ASSERT ended) is reported instead
# of scribbling over a later frame. GCC 12 has no compile flag for it; the
# runtime option alone puts the frames on the fake stack.
set(TALLORA_TEST_ENVIRONMENT
    "TZ=America/Costa_Rica;QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=0:detect_stack_use_after_return=1;UBSAN_OPTIONS=print_stacktrace=1")

# tallora_add_test(<name> LABELS <label>... SOURCES <file>... LIBS <target>... [TIMEOUT <s>])
# One GoogleTest binary registered as one CTest test carrying the labels, so
# `ctest -L <label>` selects an area. LIBS names the lowest library that holds
# what the test covers; a test that reaches widgets runs under a QApplication,
# the others under a QGuiApplication and link no widget code.
function(tallora_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
  if(NOT T_LIBS)
    message(FATAL_ERROR "tallora_add_test(${name}): name the library under test with LIBS")
  endif()
  set(widgets OFF)
  set(host OFF)
  foreach(lib ${T_LIBS})
    if(lib MATCHES "^(app_ui|host_core|engine_view|Qt6::Widgets)$")
      set(widgets ON)
    endif()
    if(lib STREQUAL "host_core")
      set(host ON)  # the host's Qt modules change the flags: no shared header
    endif()
  endforeach()
  add_executable(${name} ${T_SOURCES})
  tallora_unity(${name})
  tallora_link_shared_loosely(${name})
  # QtTest defines these per folder; no test reads them (GoogleTest finds no
  # test data through them), and dropping them lets every test share one
  # precompiled header.
  target_compile_options(${name} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  if(widgets)
    target_link_libraries(${name} PRIVATE test_main_widgets test_support ${T_LIBS} Qt6::Widgets)
    if(NOT host)
      tallora_precompile(${name} test_widgets)
    endif()
  else()
    target_link_libraries(${name} PRIVATE test_main test_support ${T_LIBS})
    tallora_precompile(${name} test)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${TALLORA_TEST_ENVIRONMENT}")
endfunction()

# tallora_add_bench(<name> SOURCES <file>... [LIBS <target>...])
# Also registered with ctest as <name>_smoke under the label bench-smoke: the
# bench over a tiny shop, one iteration of each case, its JSON written (see
# bench/support/smoke.h), so a bench that no longer runs fails the suite. The
# measurements themselves stay out of ctest.
function(tallora_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  tallora_link_shared_loosely(${name})
  add_test(NAME ${name}_smoke COMMAND ${name} --benchmark_min_time=0.000001
                                      --benchmark_out=${CMAKE_CURRENT_BINARY_DIR}/${name}_smoke.json)
  set_tests_properties(${name}_smoke PROPERTIES
    LABELS "bench-smoke"
    TIMEOUT 300
    ENVIRONMENT "TALLORA_BENCH_SMOKE=1;${TALLORA_TEST_ENVIRONMENT}")
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt.
function(tallora_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
