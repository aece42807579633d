# Shared helpers of the build.

# Sources of the given folders (relative to the project root), found by glob
# so that a new file needs no edit here.
function(veltraxis_glob_sources out)
    set(files)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

function(veltraxis_warnings target)
    target_compile_options(${target} PRIVATE ${VELTRAXIS_WARNINGS})
endfunction()
