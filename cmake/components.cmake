# Helpers shared by every component's CMakeLists.txt.
#
#   murmel_component(NAME <target> [SOURCES ...] [DEPS ...])
#     A static library. Sources default to every *.cpp beside the calling CMakeLists.txt
#     (not in tests/). Includes are rooted at the repository: #include "framework/json/json.h".
#
#   murmel_tests(NAME <executable> [SOURCES ...] DEPS ...)
#     A GoogleTest executable registered with CTest. Sources default to tests/*.cpp.
#     Tests run with the repository's tests/data folders reachable through MURMEL_SOURCE_DIR.
#     LABELS adds CTest labels; ENVIRONMENT sets variables (NAME=value) for every test.

# Batched (unity) compiles put a target's files into one translation unit, so what one file's
# headers define is seen by the files after it. The C interfaces of X11, XCB and GTK define macros
# with ordinary names (None, Bool, Status, True, ...) that break the C++ of the next file, and a
# file that instantiates Beast's servers or clients needs about 2 GB of compiler memory alone, so
# a source that includes one of them, directly or through our own headers, is compiled on its own.
set(MURMEL_UNITY_UNSAFE_INCLUDES "^#include <(X11|xcb|gtk|gdk|boost/beast)/")

# Whether <file> includes, directly or through the repository's headers, one of the headers above;
# the answer for each header is kept for the rest of the configuration.
function(murmel_includes_unity_unsafe file out_var)
  get_property(known GLOBAL PROPERTY "murmel_unity_unsafe:${file}" SET)
  if(known)
    get_property(answer GLOBAL PROPERTY "murmel_unity_unsafe:${file}")
    set(${out_var} ${answer} PARENT_SCOPE)
    return()
  endif()
  # Cycles end here: a header being looked at counts as safe until its own answer is known.
  set_property(GLOBAL PROPERTY "murmel_unity_unsafe:${file}" FALSE)
  file(STRINGS "${file}" includes REGEX "^#include [<\"]")
  set(answer FALSE)
  foreach(line IN LISTS includes)
    if(line MATCHES "${MURMEL_UNITY_UNSAFE_INCLUDES}")
      set(answer TRUE)
      break()
    endif()
    if(line MATCHES "^#include \"([^\"]+)\"")
      set(header "${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1}")
      if(NOT EXISTS "${header}")
        get_filename_component(folder "${file}" DIRECTORY)
        set(header "${folder}/${CMAKE_MATCH_1}")
      endif()
      if(EXISTS "${header}")
        murmel_includes_unity_unsafe("${header}" nested)
        if(nested)
          set(answer TRUE)
          break()
        endif()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "murmel_unity_unsafe:${file}" ${answer})
  set(${out_var} ${answer} PARENT_SCOPE)
endfunction()

# Takes the sources of <target> that must be compiled on their own out of its batches.
function(murmel_unity_exclusions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${folder}")
    if(path MATCHES "\\.(cpp|cc|cxx)$")
      murmel_includes_unity_unsafe("${path}" unsafe)
      if(unsafe)
        set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# Applies murmel_unity_exclusions to every target under <folder>, once all of them have their
# sources (some components add sources to a target after creating it).
function(murmel_unity_exclusions_under folder)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity AND type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      murmel_unity_exclusions(${target})
    endif()
  endforeach()
  get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    murmel_unity_exclusions_under("${child}")
  endforeach()
endfunction()

function(murmel_component)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

function(murmel_tests)
  # UNTHREADED: a regex of test names in a threaded component's executable that start no thread of
  # it (a compile sweep, say): they keep the other labels and the environment but stay out of the
  # thread sanitizer's run and the stress run, which would only spend their minutes again.
  cmake_parse_arguments(ARG "" "NAME;UNTHREADED" "SOURCES;DEPS;LABELS;ENVIRONMENT" ${ARGN})
  if(ARG_UNTHREADED AND NOT (ARG_LABELS OR ARG_ENVIRONMENT))
    message(FATAL_ERROR "${ARG_NAME}: UNTHREADED goes with LABELS or ENVIRONMENT")
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    message(STATUS "${ARG_NAME}: no test sources yet")
    return()
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} vesk_testing GTest::gtest GTest::gmock GTest::gtest_main)
  set(properties TIMEOUT 300)
  # CTest adds labels to a test and never takes one away, so a target with UNTHREADED tests gets
  # its labels from the file below alone.
  if(ARG_NAME IN_LIST MURMEL_THREADED_TESTS AND NOT ARG_UNTHREADED)
    list(APPEND properties LABELS threaded)
  endif()
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  # Properties whose values are lists do not survive test discovery's argument passing, so they
  # are set by a file that CTest reads after the discovered tests (named in <target>_TESTS).
  if(ARG_LABELS OR ARG_ENVIRONMENT)
    if(ARG_NAME IN_LIST MURMEL_THREADED_TESTS)
      list(APPEND ARG_LABELS threaded)
    endif()
    set(properties_file "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_list_properties.cmake")
    if(NOT ARG_UNTHREADED)
      file(WRITE "${properties_file}"
           "if(${ARG_NAME}_TESTS)\n"
           "  set_tests_properties(\${${ARG_NAME}_TESTS} PROPERTIES\n"
           "    LABELS [==[${ARG_LABELS}]==] ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
           "endif()\n")
    else()
      set(unthreaded_labels ${ARG_LABELS})
      list(REMOVE_ITEM unthreaded_labels threaded)
      file(WRITE "${properties_file}"
           "set(murmel_threaded_part)\n"
           "set(murmel_unthreaded_part)\n"
           "foreach(test IN LISTS ${ARG_NAME}_TESTS)\n"
           "  if(test MATCHES [==[${ARG_UNTHREADED}]==])\n"
           "    list(APPEND murmel_unthreaded_part \"\${test}\")\n"
           "  else()\n"
           "    list(APPEND murmel_threaded_part \"\${test}\")\n"
           "  endif()\n"
           "endforeach()\n"
           "if(murmel_threaded_part)\n"
           "  set_tests_properties(\${murmel_threaded_part} PROPERTIES\n"
           "    LABELS [==[${ARG_LABELS}]==] ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
           "endif()\n"
           "if(murmel_unthreaded_part)\n"
           "  set_tests_properties(\${murmel_unthreaded_part} PROPERTIES\n"
           "    LABELS [==[${unthreaded_labels}]==] ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
           "endif()\n")
    endif()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties_file}")
  endif()
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, so components can be added without
# touching their parent. FIRST names folders to add before the others: Ninja starts the compiles
# it is free to choose in the order they were declared, so the few translation units that take
# minutes (Beast and Asio servers and clients) go first instead of holding up the end of a build.
function(murmel_add_subfolders)
  cmake_parse_arguments(ARG "" "" "FIRST" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  set(first_children "")
  foreach(name ${ARG_FIRST})
    list(APPEND first_children ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endforeach()
  list(REMOVE_ITEM children ${first_children})
  list(PREPEND children ${first_children})
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The environment every GPU test executable runs in: the pinned Dawn library on lavapipe with two
# rasteriser threads, a private runtime folder and shader cache under the calling folder's build
# folder. LeakSanitizer's exit-time tracer can crash while it stops lavapipe's driver threads after
# every test has passed, so leak checks are left to the components that own no driver threads.
function(vesk_gpu_test_environment out_var)
  set(runtime_dir "${CMAKE_CURRENT_BINARY_DIR}/gpu-test-runtime")
  file(MAKE_DIRECTORY "${runtime_dir}")
  file(CHMOD "${runtime_dir}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(${out_var}
      "VESK_GPU_LIBRARY=${VESK_GPU_LIBRARY_PATH}"
      "XDG_RUNTIME_DIR=${runtime_dir}"
      "VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.json"
      "VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.json"
      "LP_NUM_THREADS=2"
      "MESA_SHADER_CACHE_DIR=${CMAKE_CURRENT_BINARY_DIR}/mesa-shader-cache"
      "EGL_PLATFORM=surfaceless"
      "ASAN_OPTIONS=detect_leaks=0"
      PARENT_SCOPE)
endfunction()
