# The release archive as a user receives it: made by CPack from the build, unpacked into an empty
# folder, then used there. Its frc converts a clip to the same bytes as the reference frc (the
# host build's), and the C consumer is built against its CMake package and run.
# Run as: cmake -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DWORK=<folder>
#   -DFILES=<files the archive must hold> -DFRC=<the frc of the archive, relative to its top>
#   -DREFERENCE=<reference frc> -DCONSUMER=<consumer sources> -DGENERATOR=<generator>
#   -DMAKE_PROGRAM=<make program> -DC_COMPILER=<compiler> [-DTOOLCHAIN=<toolchain file>]
#   [-DRUNNER=<emulator command>] [-DLIBRARY_DIR=<folder of the shared library, for Wine>]
#   -P archive_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output
    ERROR_VARIABLE output WORKING_DIRECTORY "${WORK}")
  if(failed)
    message(FATAL_ERROR "${what} failed (${failed}):\n${output}")
  endif()
endfunction()

if(NOT EXISTS "${REFERENCE}")
  message(FATAL_ERROR "the reference frc ${REFERENCE} is missing: build the release preset first "
    "(tools/run-windows-tests.sh does)")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/unpacked")

run("cpack" "${CPACK}" --config "${CONFIG}" -B "${WORK}/package")
file(GLOB archives "${WORK}/package/*.zip" "${WORK}/package/*.tar.gz")
list(LENGTH archives count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} archives: ${archives}")
endif()
run("unpacking" "${CMAKE_COMMAND}" -E chdir "${WORK}/unpacked" "${CMAKE_COMMAND}" -E tar xf
  "${archives}")

# One folder, named like the archive, holds everything.
get_filename_component(archive_name "${archives}" NAME)
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" folder_name "${archive_name}")
file(GLOB top LIST_DIRECTORIES true "${WORK}/unpacked/*")
if(NOT top STREQUAL "${WORK}/unpacked/${folder_name}")
  message(FATAL_ERROR "the archive unpacks to ${top}, not one folder ${folder_name}")
endif()
file(GLOB_RECURSE contents LIST_DIRECTORIES false RELATIVE "${top}" "${top}/*")
foreach(file IN LISTS FILES)
  if(NOT file IN_LIST contents)
    string(REPLACE ";" "\n  " contents "${contents}")
    message(FATAL_ERROR "the archive has no ${file}; it holds:\n  ${contents}")
  endif()
endforeach()

# A 23.976 clip from the reference program's demo, converted to 29.97 by both programs.
run("the reference frc's demo" "${REFERENCE}" demo -q --frames 24 --size 64x48
  --rate 24000/1001 --progressive --whole-frames -o clip.y4m)
run("the reference frc" "${REFERENCE}" -q --rate 30000/1001 clip.y4m expected.y4m)
run("the archive's frc" ${RUNNER} "${top}/${FRC}" -q --rate 30000/1001 clip.y4m converted.y4m)
file(SHA256 "${WORK}/expected.y4m" expected)
file(SHA256 "${WORK}/converted.y4m" converted)
file(SIZE "${WORK}/expected.y4m" size)
if(NOT converted STREQUAL expected OR size LESS 100000)
  message(FATAL_ERROR "the archive's frc wrote other bytes than the reference frc")
endif()

# The consumer, built against the archive's CMake package alone.
set(options -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${top})
set(runner ${RUNNER})
if(TOOLCHAIN)
  list(APPEND options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_FIND_ROOT_PATH=${top})
  set(runner "${CMAKE_COMMAND}" -E env "WINEPATH=${top}/${LIBRARY_DIR}" ${RUNNER})
else()
  list(APPEND options -DCMAKE_C_COMPILER=${C_COMPILER})
endif()
get_filename_component(suffix "${FRC}" LAST_EXT)
run("the consumer" "${CMAKE_CTEST_COMMAND}" --build-and-test "${CONSUMER}" "${WORK}/consumer"
  --build-generator "${GENERATOR}" --build-makeprogram "${MAKE_PROGRAM}"
  --build-options --fresh ${options}
  --test-command ${runner} "${WORK}/consumer/consumer${suffix}")
list(LENGTH contents files)
message(STATUS "${archive_name}: ${files} files; its frc converts, the consumer builds and runs")
