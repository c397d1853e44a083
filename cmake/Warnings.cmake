# Every target of ours compiles with these; third-party headers come in as
# system includes and stay quiet.
add_library(vireo_warnings INTERFACE)
target_compile_options(vireo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
