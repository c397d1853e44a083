# Optimised builds get the hardening Debian's packages get (dpkg-buildflags):
# checked string and memory calls, stack protection, a read-only relocation
# table bound at start. Sanitizer and fuzzing builds keep their own flags.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$" AND NOT VIREO_FUZZ)
  add_compile_options(-fstack-protector-strong)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
