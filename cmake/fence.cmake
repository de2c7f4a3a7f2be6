# The fence between the library and its front ends. The library's own sources include each
# other from the top of the source tree ("engines/frc_engine_x.h"); a front end must not, so the
# top of the tree is on no front end's include path. What a front end may include is exposed
# folder by folder: a folder in the build tree whose one entry links to the source folder, so
# that "picture/picture_layout.h" resolves while "engines/..." and "api/..." do not.
function(frc_expose_folder target scope folder)
  set(root ${PROJECT_BINARY_DIR}/exposed/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()
