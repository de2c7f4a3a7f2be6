# FRC_SANITIZERS applies to every target of the build, so that the library, the tests and the
# tools are instrumented alike.
if(FRC_SANITIZERS)
  add_compile_options(-fsanitize=${FRC_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${FRC_SANITIZERS})
endif()
